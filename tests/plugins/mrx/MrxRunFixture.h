#pragma once
// The MRX-table plug-in on a private data folder, with the MRX program's instant and options tables in a
// folder of their own behind the alias "MRX Printout", written by hand or by mrx-writer from another
// process while the plug-in samples on a short time scale.

#include "common/CorvelErrorFallback.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_DataModule.h"
#include "tests/common/DataFolderEnv.h"
#include "tests/sim/mrx/MrxTables.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace mrx::test {

class MrxRunTest : public corvel::test::DataFolderEnv {
protected:
    // A 5 s tick passes in a quarter of a second.
    static constexpr double kTimeScale = 0.05;
    static constexpr const char* kInstant = ventrix::sim::kMrxInstantTable;
    static constexpr const char* kOptions = ventrix::sim::kMrxOptionsTable;

    void SetUp() override {
        DataFolderEnv::SetUp();
        pauses_.setMode(platform::time::PauseObserver::Mode::Record);
        ASSERT_TRUE(QDir().mkpath(mrxDir()));
        platform::db::addEngineAlias(QStringLiteral("MRX Printout"), mrxDir());
        ventrix::sim::createMrxTables(mrxDir());
        setOptionsLqt(7);
    }
    void TearDown() override {
        slot().free();
        platform::db::Connection::setBusyTimeout(10000);
        DataFolderEnv::TearDown();
    }

    QString mrxDir() const { return root_.filePath("mrx") + u'/'; }
    static QDateTime at(int seconds) { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)).addSecs(seconds); }

    // Edits (or makes) the one row of a table of the MRX folder.
    void editRow(const char* name, const std::function<void(platform::db::Table&)>& fill) {
        platform::db::Table t;
        t.setDatabaseName(mrxDir());
        t.setTableName(QString::fromLatin1(name));
        t.Open();
        t.First();
        if (t.Eof())
            platform::db::appendAndPost(t, [&] { fill(t); });
        else
            platform::db::editAndPost(t, [&] { fill(t); });
    }
    void writeInstant(bool newDataSet, const QDateTime& time, double power, double speed) {
        editRow(kInstant, [&](platform::db::Table& t) {
            t.FieldByName("NewDataSet").setAsBoolean(newDataSet);
            t.FieldByName("PrevLogTime").setAsDateTime(time);
            t.FieldByName("Shaft Power").setAsFloat(power);
            t.FieldByName("Shaft Speed").setAsFloat(speed);
        });
    }
    void setOptionsLqt(int lqt) {
        editRow(kOptions, [&](platform::db::Table& t) { t.FieldByName("LQT").setAsInteger(lqt); });
    }
    int optionsLqt() {
        platform::db::Table t;
        t.setDatabaseName(mrxDir());
        t.setTableName(QString::fromLatin1(kOptions));
        t.Open();
        t.First();
        return t.FieldByName("LQT").AsInteger();
    }

    // The engine's settings row.
    void addSettings(const QString& engine, int lqt = 2, const QString& alias = "MRX Printout",
                     const QString& instant = kInstant) {
        TDM_QVNShaft dm;
        platform::db::appendAndPost(dm.TBL_QVNShaft, [&] {
            platform::db::Table& t = dm.TBL_QVNShaft;
            t.FieldByName("EngineName").setAsString(engine);
            t.FieldByName("MRXAlias").setAsString(alias);
            t.FieldByName("MRXInstantTableName").setAsString(instant);
            t.FieldByName("MRXOptionsTableName").setAsString(kOptions);
            t.FieldByName("LQT").setAsInteger(lqt);
        });
    }

    // Runs mrx-writer with the steps while events (and the plug-in's timer) run; its exit code.
    int runWriter(const QStringList& steps) {
        QProcess writer;
        writer.start(QStringLiteral(MRX_WRITER_PROGRAM), QStringList{mrxDir(), kInstant} + steps);
        EXPECT_TRUE(writer.waitForStarted(10000));
        EXPECT_TRUE(
            platform::time::waitUntil([&] { return writer.state() == QProcess::NotRunning; }, 1200000));
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit) << writer.readAllStandardError().constData();
        return writer.exitCode();
    }
    static QString set(bool newDataSet, int seconds, const QString& power, const QString& speed) {
        return QStringLiteral("set:%1|%2|%3|%4")
            .arg(newDataSet ? 1 : 0)
            .arg(at(seconds).toString(Qt::ISODate), power, speed);
    }

    // Messages of the rows the plug-in wrote through Corvel (no Corvel data module: its fallback log).
    QStringList pluginRows() const {
        QStringList out;
        for (const corvel::ErrLogRow& row : corvel::readFallbackRows())
            if (row.unitName == QLatin1String(kPluginUnit))
                out << row.message;
        return out;
    }

    platform::time::ScopedTimeScale scale_{kTimeScale};
};

} // namespace mrx::test
