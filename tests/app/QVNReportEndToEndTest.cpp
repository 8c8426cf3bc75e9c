// Reports on the demo vessel as a new user meets them, in the real QVN after a measurement against the
// RT6000 simulator: "Print report" lists the vessel's own definition and writes its report as a PDF, New in
// the report dialog runs the wizard whose definition is then listed and printed, and "Dynamic Variables"
// lists the engines' templates and opens the designer on the engine's own (Edit) and on a new one (New).

#include "platform/report/ReportTemplateFile.h"
#include "tests/app/QVNRt6000Env.h"
#include "tests/app/reports/ReportParts.h"
#include "tests/support/PdfText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qvnw::test {
namespace {

class QVNReportEndToEnd : public QVNRt6000EndToEnd {
protected:
    QString pdf(const char* name) const { return root_.filePath(QLatin1String(name)); }

    QByteArray script() const {
        using O = QJsonObject;
        const QJsonArray actions{"ACT_MeasureEngine", "ACT_PrintReport", "ACT_PrintReport", "ACT_PrintReport",
                                 "ACT_DynamicVariables"};
        const QJsonArray prompts{
            O{{"kind", "modal"}, {"contains", "FRM_MeasureSelect"}, {"answer", "ok"}},
            // The shipped definition as a PDF.
            O{{"kind", "modal"},
              {"contains", "FRM_Report"},
              {"select", "Standard report"},
              {"click", QJsonArray{"BTN_Export_PDF"}}},
            O{{"kind", "save"}, {"value", pdf("standard.pdf")}},
            // A definition of the user's own, made in the wizard.
            O{{"kind", "modal"}, {"contains", "FRM_Report"}, {"click", QJsonArray{"BTN_NewReport"}}},
            O{{"kind", "modal"},
              {"contains", "FRM_ReportWizard"},
              {"fill", O{{"DBEdit_Name", "Table only"}}},
              {"click", QJsonArray{"BTN_Next", "BTN_Next", "DBCB_IncludeTable", "BTN_Next", "BTN_Finish"}}},
            // Listed now, and printed.
            O{{"kind", "modal"},
              {"contains", "FRM_Report"},
              {"select", "Table only"},
              {"click", QJsonArray{"BTN_Export_PDF"}}},
            O{{"kind", "save"}, {"value", pdf("table-only.pdf")}},
            O{{"kind", "modal"},
              {"contains", "FRM_DynamicReportEdit"},
              {"select", "DemoEngine.QR2"},
              {"click", QJsonArray{"BTN_Edit", "BTN_New"}}},
            // Edit: the designer on the engine's template, which gets one more field and is saved.
            O{{"kind", "modal"},
              {"contains", "FRM_ReportDesigner"},
              {"select", "TCSpeed"},
              {"click", QJsonArray{"BTN_AddField", "BTN_Save"}}},
            // New: the reminder, then an untitled template, whose name is asked when it is saved.
            O{{"kind", "message"}, {"contains", "Remember that new reports must be linked to an engine"}},
            O{{"kind", "modal"},
              {"contains", "FRM_ReportDesigner"},
              {"click", QJsonArray{"BTN_AddLabel", "BTN_Save"}}},
            O{{"kind", "input"}, {"contains", "Name of the template"}, {"value", "Boiler"}},
        };
        return QJsonDocument(O{{"actions", actions}, {"prompts", prompts}}).toJson();
    }
};

TEST_F(QVNReportEndToEnd, TheDemoVesselPrintsItsReportAndTheWizardsDefinition) {
    writeVessel(2);
    const auto fields = [](const platform::report::ReportTemplate& tmpl, const QString& column) {
        int n = 0;
        for (const platform::report::TemplateBand& band : tmpl.bands)
            for (const platform::report::TemplateElement& e : band.elements)
                n += e.element.kind == platform::report::ElementKind::DataField && e.source.column == column;
        return n;
    };
    const int tcSpeedFields =
        fields(platform::report::readReportTemplate(dataDir() + "DemoEngine.QR2"), "TCSpeed");
    startSimulator(scenario());
    const QvnRun run = runQvn(script());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(errLog(), QStringList{}) << run.err.toStdString();

    // The designer saved the engine's template with the field added, and the new one under its name.
    EXPECT_EQ(fields(platform::report::readReportTemplate(dataDir() + "DemoEngine.QR2"), "TCSpeed"),
              tcSpeedFields + 1);
    const platform::report::ReportTemplate boiler =
        platform::report::readReportTemplate(dataDir() + "Boiler.QR2");
    std::size_t elements = 0;
    for (const platform::report::TemplateBand& band : boiler.bands)
        elements += band.elements.size();
    EXPECT_EQ(elements, 1u) << "the label";

    const QStringList standard = ventrix::test::pdfPageTexts(pdf("standard.pdf"));
    const QString text = standard.join(u'\n');
    expectEveryPart(text);
    EXPECT_TRUE(text.contains("MV Demo Vessel"));
    // The table's rows are the measured cylinders: Pmax (the sixth column) as stored, to its one decimal.
    const std::vector<Row> cylinders = rowsOf(ventrix::schema::kMeasDataTable, 1);
    ASSERT_EQ(cylinders.size(), 2u);
    const qsizetype table = text.indexOf("Cyl #");
    for (const Row& cylinder : cylinders) {
        const QRegularExpression row(
            QStringLiteral("\\n\\s*%1((?:\\s+-?[0-9.]+){5})").arg(cylinder.at("CylinderNo")));
        const QRegularExpressionMatch m = row.match(text, table);
        ASSERT_TRUE(m.hasMatch()) << "cylinder " << cylinder.at("CylinderNo").toStdString();
        const QStringList cells = m.captured(1).split(u' ', Qt::SkipEmptyParts);
        EXPECT_NEAR(cells[4].toDouble(), cylinder.at("PCylMax").toDouble(), 0.051)
            << "cylinder " << cylinder.at("CylinderNo").toStdString();
    }

    const QString tableOnly = ventrix::test::pdfPageTexts(pdf("table-only.pdf")).join(u'\n');
    EXPECT_TRUE(tableOnly.contains("Cyl #"));
    EXPECT_FALSE(tableOnly.contains("Engine Balance"));
    EXPECT_FALSE(tableOnly.contains("Pressure curves"));
    EXPECT_EQ(sql(ventrix::schema::kReportsTable, "SELECT Name || ':' || IncludeTable || IncludeBalance || "
                                                  "SystemReport FROM Reports ORDER BY rowid"),
              (QStringList{"Standard report:111", "Table only:100"}));
}

} // namespace
} // namespace qvnw::test
