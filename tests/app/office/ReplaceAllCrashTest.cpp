// "Replace all" ended by SIGKILL before each of its steps: after recovery the vessel holds either all of its
// old tables or all of the new ones, never a mix, and every table passes verification.

#include "app/office/ReplaceFiles.h"
#include "platform/db/Table.h"
#include "platform/db/TableRepair.h"
#include "tests/app/office/OfficeTestTables.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

const QStringList kTables = {"General.DB",   "MeanData.DB",    "MeasData.DB", "Engines.DB", "EngineTypes.DB",
                             "VarConfig.DB", "UnitsConfig.DB", "Reports.DB",  "ErrLog.DB"};

// A table whose one row says which generation it is.
void writeMarkedTable(const QString& folder, const QString& name, const QString& marker) {
    using platform::db::FieldKind;
    test::writeTable(folder, name,
                     {test::fieldOf("Id", FieldKind::Long), test::fieldOf("Marker", FieldKind::Alpha, 20)},
                     {"Id"}, {{1, marker}});
}

QString markerOf(const QString& folder, const QString& name) {
    platform::db::Table table;
    table.setDatabaseName(folder);
    table.setTableName(name);
    table.Open();
    table.First();
    return table.FieldByName("Marker").AsString();
}

TEST(ReplaceAllCrashTest, OldOrNewNeverAMix) {
    QTemporaryDir templates;
    for (const char* generation : {"old", "new"}) {
        QDir().mkpath(templates.filePath(generation));
        for (const QString& name : kTables)
            writeMarkedTable(templates.filePath(generation), name, generation);
    }
    int killed = 0;
    QSet<QString> seen;
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE(killAt);
        QTemporaryDir root;
        const QString vessel = root.filePath("vessel");
        QDir().mkpath(vessel);
        const QString staging = vessel + "/.vx-import-test";
        QDir().mkpath(staging);
        for (const QString& name : kTables) {
            ASSERT_TRUE(QFile::copy(templates.filePath("old/" + name), vessel + "/" + name));
            ASSERT_TRUE(QFile::copy(templates.filePath("new/" + name), staging + "/" + name));
        }
        QProcess tool;
        tool.start(OFFICE_REPLACE_TOOL, QStringList{vessel, staging, QString::number(killAt)} + kTables);
        ASSERT_TRUE(tool.waitForFinished(30000));
        const bool wasKilled = tool.exitStatus() == QProcess::CrashExit;
        if (!wasKilled) {
            ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
        }

        recoverReplace(vessel);
        QStringList markers;
        for (const QString& name : kTables) {
            EXPECT_EQ(platform::db::verifyTable(vessel + "/" + name).level, 0) << qPrintable(name);
            markers << markerOf(vessel, name);
        }
        markers.removeDuplicates();
        ASSERT_EQ(markers.size(), 1) << qPrintable(markers.join(' '));
        if (!wasKilled) {
            EXPECT_EQ(markers.first(), "new");
        }
        seen.insert(markers.first());
        EXPECT_TRUE(QDir(vessel).entryList({".vx-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        if (!wasKilled)
            break;
        ++killed;
    }
    EXPECT_GE(killed, 20);
    // Ends before the point of no return leave the old tables, ends after it the new ones.
    EXPECT_EQ(seen, QSet<QString>({"old", "new"}));
}

// A journal that came from elsewhere (an archive, a copied folder) may name any path: recovery follows only
// bare names inside the vessel's folder, and leaves every file where it is otherwise.
TEST(ReplaceAllCrashTest, RecoveryFollowsNoPathOutOfTheFolder) {
    QTemporaryDir root;
    const QString vessel = root.filePath("vessel");
    QDir().mkpath(vessel);
    writeMarkedTable(vessel, "General.DB", "vessel");
    writeMarkedTable(root.path(), "Outside.DB", "outside");
    const auto recoverFrom = [&](const QByteArray& text) {
        QFile journal(vessel + "/.vx-replace-journal");
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(text);
        journal.close();
        recoverReplace(vessel);
    };
    // The vessel's own folder as the staging folder.
    recoverFrom("staging\t.\nfile\tGeneral.DB\t../Stolen.DB\nfile\t../Outside.DB\tMeanData.DB\n");
    // Paths in the file lines.
    QDir().mkpath(vessel + "/.vx-import-x");
    writeMarkedTable(vessel + "/.vx-import-x", "Engines.DB", "staged");
    recoverFrom("staging\t.vx-import-x\n"
                "file\tEngines.DB\t../Stolen.DB\n"
                "file\t../../Outside.DB\tMeanData.DB\n"
                "file\tEngines.DB\tEngines.DB\n");
    EXPECT_EQ(markerOf(vessel, "General.DB"), "vessel");
    EXPECT_EQ(markerOf(root.path(), "Outside.DB"), "outside");
    EXPECT_FALSE(QFile::exists(root.filePath("Stolen.DB")));
    EXPECT_FALSE(QFile::exists(vessel + "/MeanData.DB"));
    EXPECT_EQ(markerOf(vessel, "Engines.DB"), "staged") << "a sound line is still finished";
    EXPECT_TRUE(QDir(vessel).entryList({".vx-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace qvnw::office
