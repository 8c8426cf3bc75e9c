// The demo vessel in the program's screens: System Setup opens on it without a box and shows what its tables
// hold, every unit its values name is in its unit table, and its engine type carries a load diagram.

#include "app/setup/FiringTabs.h"
#include "app/setup/QVNW_SystemSetup.h"
#include "app/views/DiagnosticText.h"
#include "app/views/LoadDiagram.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace ventrix::demo::test {
namespace {

class DemoVesselSetup : public corvel::test::DataFolderEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        for (const char* data : {DEMO_VESSEL_DATA, DEMO_RT40_VESSEL_DATA}) {
            const QString folder = root_.filePath(QFileInfo(QString::fromUtf8(data)).baseName()) + u'/';
            QProcess tool;
            tool.start(QStringLiteral(DEMO_VESSEL_TOOL), {QString::fromUtf8(data), folder});
            ASSERT_TRUE(tool.waitForFinished(60000));
            ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        }
    }
    // The vessel the data file makes, as the alias "QVN" names it.
    void useVessel(const char* data) {
        platform::db::setEngineAliasPath(
            QStringLiteral("QVN"), root_.filePath(QFileInfo(QString::fromUtf8(data)).baseName()) + u'/');
    }
    // The first column of every row of a table of the vessel.
    QStringList column(const char* data, const QString& table, const QString& statement) const {
        const QString folder = root_.filePath(QFileInfo(QString::fromUtf8(data)).baseName());
        platform::db::Connection c =
            platform::db::Connection::open(platform::db::resolveTablePath(folder, table));
        platform::db::Statement st = c.prepare(statement);
        QStringList out;
        while (st.next())
            out << st.text(0);
        return out;
    }
};

TEST_F(DemoVesselSetup, EveryUnitItsTablesNameIsInItsUnitTable) {
    struct Naming {
        const char* table;
        const char* sql;
    };
    const Naming namings[] = {
        {"General.DB", "SELECT UnitPressure FROM General UNION SELECT UnitAngle FROM General UNION "
                       "SELECT UnitPower FROM General UNION SELECT UnitRotSpeed FROM General"},
        {"VarConfig.DB", "SELECT InstUnit FROM VarConfig"},
        {"AnalogConfig.DB", "SELECT RangeUnit FROM AnalogConfig"},
        {"CounterConfig.DB", "SELECT Unit FROM CounterConfig UNION SELECT InstUnit FROM CounterConfig"},
    };
    for (const char* data : {DEMO_VESSEL_DATA, DEMO_RT40_VESSEL_DATA}) {
        SCOPED_TRACE(data);
        const QStringList units = column(data, "UnitsConfig.DB", "SELECT UnitName FROM UnitsConfig");
        int named = 0;
        for (const Naming& n : namings) {
            if (!platform::db::tableExists(root_.filePath(QFileInfo(QString::fromUtf8(data)).baseName()),
                                           QString::fromLatin1(n.table)))
                continue;
            for (const QString& unit : column(data, QString::fromLatin1(n.table), QString::fromLatin1(n.sql)))
                if (!unit.isEmpty()) {
                    ++named;
                    EXPECT_TRUE(units.contains(unit)) << n.table << " names the unit " << unit.toStdString();
                }
        }
        EXPECT_GE(named, 4) << "at least the four display units of General.DB";
    }
}

// Opening System Setup on the demo vessel asks nothing and shows the engine type's MCR and firing order.
TEST_F(DemoVesselSetup, SystemSetupOpensWithoutABoxAndShowsTheEngineType) {
    for (const char* data : {DEMO_VESSEL_DATA, DEMO_RT40_VESSEL_DATA}) {
        SCOPED_TRACE(data);
        useVessel(data);
        qvnw::TDM_QVNW dm;
        dm.DM_QVNWCreate();
        // As the main window makes it: the unit conversions need Corvel's tables.
        ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
        {
            ventrix::test::ScriptedResponder responder; // any box fails the test
            qvnw::TFRM_SystemSetup dialog(dm);
            dialog.show();
            auto* pages = dialog.findChild<QTabWidget*>("PGC_Main");
            pages->setCurrentWidget(dialog.findChild<QWidget*>("TS_EngineTypes"));
            EXPECT_EQ(dialog.findChild<QLineEdit*>("DBE_MCRPower")->text(), "9480");
            EXPECT_EQ(dialog.findChild<QLineEdit*>("DBE_LoadMCRPower")->text(), "9480");

            auto* tabs = dialog.findChild<qvnw::FiringTabs*>("TAB_Firing");
            ASSERT_NE(tabs, nullptr);
            QStringList labels;
            for (int i = 0; i < tabs->count(); ++i)
                labels << tabs->tabText(i);
            EXPECT_EQ(labels, QStringList({"1", "5", "3", "4", "2", "6"}));
            // The tabs are there to be seen: inside the visible part of their scroll box.
            auto* box = dialog.findChild<QScrollArea*>("SCB_Firing");
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* tab : tabs->findChildren<QAbstractButton*>()) {
                EXPECT_TRUE(tab->isVisible()) << tab->text().toStdString();
                const QRect inBox(tab->mapTo(box->viewport(), QPoint(0, 0)), tab->size());
                EXPECT_GT(tab->height(), 10) << tab->text().toStdString();
                EXPECT_TRUE(box->viewport()->rect().contains(inBox.topLeft()) &&
                            box->viewport()->rect().bottom() >= inBox.bottom())
                    << tab->text().toStdString();
            }
            dialog.findChild<QPushButton*>("BTN_Cancel")->click();
            EXPECT_TRUE(responder.prompts().empty());
        }
        CorvelFreeDM();
        dm.DM_QVNWDestroy();
    }
}

// The demo engine type carries its load diagram, and the demo engine's operating point lies inside it.
TEST_F(DemoVesselSetup, EngineTypeCarriesALoadDiagram) {
    useVessel(DEMO_VESSEL_DATA);
    qvnw::TDM_QVNW dm;
    dm.DM_QVNWCreate();
    platform::db::Table& types = dm.TBL_EngineTypes;
    types.First();
    EXPECT_TRUE(types.FieldByName("IncludeLoadDiagram").AsBoolean());
    qvnw::LoadDiagramInput in = qvnw::readLoadDiagramInput(dm);
    int previousRpm = 0;
    for (const auto& p : in.limits) {
        EXPECT_GT(p.rpm, previousRpm) << "the points follow the speed";
        EXPECT_GE(p.rpm, 60);
        EXPECT_LE(p.rpm, 120);
        EXPECT_GE(p.power, 40);
        EXPECT_LE(p.power, 120);
        previousRpm = p.rpm;
    }
    platform::chart::Chart chart;
    qvnw::drawLoadDiagram(in, chart);
    EXPECT_EQ(chart.series().front().points.size(), 5u) << "every limit point is drawn";

    // The simulated engine at 105 rpm indicates about 5,570 kW (Pmi 13.5 bar over six cylinders of
    // 0.3927 m3 each, one stroke a revolution): 82.7 % speed, 58.7 % power, no finding.
    qvnw::LoadDiagram d;
    d.mcrRpm = in.MCRRpm;
    d.mcrPower = in.MCRPower;
    for (int k = 0; k < 5; ++k) {
        d.rpm[k] = in.limits[std::size_t(k)].rpm;
        d.power[k] = in.limits[std::size_t(k)].power;
    }
    EXPECT_TRUE(qvnw::loadDiagramFindings(d, 105, 5567).isEmpty());
    // At the same speed and 20 % more power the engine is overloaded.
    const qvnw::DiagnosticLines over = qvnw::loadDiagramFindings(d, 105, 5567 * 1.2);
    ASSERT_FALSE(over.isEmpty());
    EXPECT_TRUE(over.first().text.contains("Engine overload")) << over.first().text.toStdString();
    dm.DM_QVNWDestroy();
}

} // namespace
} // namespace ventrix::demo::test
