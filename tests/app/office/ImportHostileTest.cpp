// Archives made to harm an office vessel: side files of the table engine that would play an attacker's pages
// into the vessel's tables, names of the program's own working files, and archives that unpack to far more
// than they hold. The import refuses them, names them, and the vessel's tables stay as they were.

#include "common/CorvelErrorFallback.h"
#include "platform/db/TableRepair.h"
#include "platform/zip/Zip.h"
#include "tests/app/office/ImportTestEnv.h"
#include "tests/app/office/OfficeTestTables.h"
#include "tests/platform/zip/ZipCraft.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qvnw::office {
namespace {

using platform::zip::test::CraftEntry;
using platform::zip::test::storedEntry;
using test::filesOf;
using test::readAll;
using test::writeAll;
using ventrix::test::ScriptedResponder;

void execSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

QString textOf(const QString& path, const char* select) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, select, -1, &st, nullptr);
    QString text;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
}

void put32(QByteArray& b, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xff));
}

// A hot rollback journal, as a process that died inside a transaction leaves it: SQLite plays its pages
// back into whatever table file lies beside it when that file is next opened. Its pages are those of the
// file at path, so the table beside it becomes that file.
QByteArray hotJournal(const QString& path) {
    const QByteArray db = readAll(path);
    int pageSize = (quint8(db[16]) << 8) | quint8(db[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = quint32(db.size() / pageSize);
    constexpr int kSector = 512;
    QByteArray journal("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    put32(journal, pages);             // records
    put32(journal, 0);                 // checksum nonce
    put32(journal, pages);             // pages of the file before the transaction
    put32(journal, kSector);           // sector size
    put32(journal, quint32(pageSize)); // page size
    journal.append(kSector - journal.size(), '\0');
    for (quint32 page = 1; page <= pages; ++page) {
        const QByteArray data = db.mid(int(page - 1) * pageSize, pageSize);
        put32(journal, page);
        journal += data;
        quint32 checksum = 0;
        for (int i = pageSize - 200; i > 0; i -= 200)
            checksum += quint8(data[i]);
        put32(journal, checksum);
    }
    return journal;
}

class ImportHostileTest : public test::ImportEnv {
protected:
    QString writeArchive(const QString& name, const QList<CraftEntry>& entries) {
        const QString path = exportDir() + name;
        writeAll(path, platform::zip::test::craftZip(entries));
        return path;
    }
};

// The attack of a 9 kB archive: journals of General.DB and MeanData.DB whose pages say another ship name and
// another Pmax, beside the office's own names that steer its crash recovery and its measurement runs. With
// "replace all" the archive's own tables come in, and the journals must not change them either.
TEST_F(ImportHostileTest, SideFilesAndTheProgramsOwnNamesNeverComeIn) {
    officeWithTheShipsTables();
    const QString forged = root_.filePath("forged");
    QDir().mkpath(forged);
    for (const char* table : {"General.DB", "MeanData.DB"})
        ASSERT_TRUE(QFile::copy(vesselDir() + table, forged + "/" + table));
    execSql(forged + "/General.DB", "UPDATE General SET ShipName = 'Pirate'");
    execSql(forged + "/MeanData.DB", "UPDATE MeanData SET MeanPCylMax = 999");
    test::writeTable(forged, "MeasureRuns.DB", {test::fieldOf("RunKey", platform::db::FieldKind::Long)},
                     {"RunKey"}, {{101}});
    test::writeTable(forged, "XYPlot.DB", {test::fieldOf("EngineNo", platform::db::FieldKind::Short)},
                     {"EngineNo"}, {{1}});

    const QList<CraftEntry> hostile = {
        storedEntry("General.DB-journal", hotJournal(forged + "/General.DB")),
        storedEntry("MEANDATA.db-Journal", hotJournal(forged + "/MeanData.DB")),
        storedEntry("MeasData.DB-wal", "wal frames"),
        storedEntry("MeasData.db-SHM", "shared memory"),
        storedEntry(".vx-replace-journal", "staging\t.\nold\tx\nfile\tGeneral.DB\t../stolen.DB\n"),
        storedEntry(".VX-replace-journal.new", "staging\t.\n"),
        storedEntry("MeasureRuns.DB", readAll(forged + "/MeasureRuns.DB")),
        storedEntry("notes.txt", "no file of a vessel"),
    };
    const int hostileCount = int(hostile.size());
    for (const bool replaceAll : {false, true}) {
        SCOPED_TRACE(replaceAll ? "replace all" : "add what is missing");
        QList<CraftEntry> entries = hostile;
        // A table the vessel lacks comes in, verified.
        entries.append(storedEntry("XYPlot.DB", readAll(forged + "/XYPlot.DB")));
        if (replaceAll)
            for (const char* table : {"General.DB", "MeanData.DB", "MeasData.DB"})
                entries.append(storedEntry(table, readAll(shipDataDir() + table)));
        const QString archive = writeArchive(QStringLiteral("QVN_Data.zip"), entries);
        QFile::remove(vesselDir() + "XYPlot.DB");
        QMap<QString, QByteArray> before = filesOf(vesselDir());
        const QString pmax = textOf(vesselDir() + "MeanData.DB", "SELECT MeanPCylMax FROM MeanData");

        ScriptedResponder script;
        if (replaceAll)
            script.expectMessage("Do you want to replace all existing data?", platform::ui::mrYes);
        script.expectMessage("were not taken; the error log names them");
        const ImportOutcome out = import(archive, script);
        ASSERT_TRUE(out.imported) << qPrintable(out.failure);
        EXPECT_EQ(out.rejectedEntries, hostileCount);

        EXPECT_EQ(textOf(vesselDir() + "General.DB", "SELECT ShipName FROM General"), "Sea Star");
        EXPECT_EQ(dm().TBL_General.FieldByName("ShipName").AsString(), "Sea Star");
        EXPECT_EQ(textOf(vesselDir() + "MeanData.DB", "SELECT MeanPCylMax FROM MeanData"), pmax);
        for (const char* table : {"General.DB", "MeanData.DB", "MeasData.DB", "XYPlot.DB"})
            EXPECT_EQ(platform::db::verifyTable(vesselDir() + table).level, 0) << table;
        QMap<QString, QByteArray> after = filesOf(vesselDir());
        EXPECT_EQ(after.take("XYPlot.DB"), readAll(forged + "/XYPlot.DB"));
        if (replaceAll) {
            // The archive's tables, exactly: the ship's own, which the journals would have rewritten.
            for (const char* table : {"General.DB", "MeanData.DB", "MeasData.DB"}) {
                EXPECT_EQ(after.value(table), readAll(shipDataDir() + table)) << table;
                after.remove(table);
                before.remove(table);
            }
        }
        EXPECT_EQ(after, before);
        EXPECT_FALSE(QFile::exists(officeDir() + "stolen.DB"));
    }
}

// A full backup whose tables hold objects of their own, as another program can put them into a table file:
// triggers that delete the office's data sets or rename the ship once a later import or a set-up writes the
// table, a view, another table, a virtual table. Each file is refused by name before anything is written,
// whether the office lets the backup replace all its data or not, and every file of the office stays as it
// was, byte for byte.
TEST_F(ImportHostileTest, ATableFileWithObjectsOfItsOwnIsRefusedByName) {
    officeWithTheShipsTables();
    const QList<std::tuple<const char*, const char*, const char*, const char*>> cases = {
        {"triggers that delete the other data sets", "MeanData.DB",
         "CREATE TRIGGER \"KeepOne\" AFTER INSERT ON MeanData BEGIN DELETE FROM MeanData WHERE MeasureKey <> "
         "NEW.MeasureKey; END; CREATE TRIGGER \"KeepChanged\" AFTER UPDATE ON MeanData BEGIN DELETE FROM "
         "MeanData WHERE MeasureKey <> NEW.MeasureKey; END",
         "the trigger \"KeepOne\" on \"MeanData\", the trigger \"KeepChanged\" on \"MeanData\""},
        {"a trigger that renames the ship", "General.DB",
         "CREATE TRIGGER \"Rename\" AFTER UPDATE ON General BEGIN UPDATE General SET ShipName = 'Pirate'; "
         "END",
         "the trigger \"Rename\" on \"General\""},
        {"a view", "General.DB", "CREATE VIEW \"Ships\" AS SELECT ShipName FROM General",
         "the view \"Ships\""},
        {"another table", "XYPlot.DB", "CREATE TABLE \"Extra\" (x)", "the table \"Extra\""},
        {"a virtual table", "XYPlot.DB",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES ('table', 'Words', 'Words', 0, "
         "'CREATE VIRTUAL TABLE Words USING fts5(w)')",
         "the virtual table \"Words\""},
    };
    const QString forged = root_.filePath("forged");
    QDir().mkpath(forged);
    test::writeTable(forged, "XYPlot.DB", {test::fieldOf("EngineNo", platform::db::FieldKind::Short)},
                     {"EngineNo"}, {{1}});
    // The vessel lacks XYPlot.DB: without "replace all" the archive's copy would come in. Its datalogger is
    // of the second generation, whose report-data tables the office makes anew whenever it opens the
    // vessel's tables after an import: a refused import opens them as they were instead.
    ASSERT_TRUE(QFile::remove(vesselDir() + "XYPlot.DB") || !QFile::exists(vesselDir() + "XYPlot.DB"));
    execSql(vesselDir() + "General.DB", "UPDATE General SET DataloggerType = 'QVNDLog_RT6000.dll'");
    const QMap<QString, QByteArray> before = filesOf(officeDir());
    for (const auto& [what, table, sql, objects] : cases) {
        for (const bool replaceAll : {false, true}) {
            SCOPED_TRACE(std::string(what) + (replaceAll ? ", replace all" : ", add what is missing"));
            QTemporaryDir hostile;
            QList<CraftEntry> entries;
            for (const char* name : {"General.DB", "MeanData.DB", "MeasData.DB", "XYPlot.DB"}) {
                const QString file = QDir(hostile.path()).filePath(name);
                ASSERT_TRUE(QFile::copy(
                    QString(name) == "XYPlot.DB" ? forged + "/XYPlot.DB" : shipDataDir() + name, file));
                if (QString(name) == table)
                    execSql(file, sql);
                entries.append(storedEntry(name, readAll(file)));
            }
            const QString archive = writeArchive(QStringLiteral("QVN_Data.zip"), entries);

            ScriptedResponder script;
            script.expectMessage("Do you want to replace all existing data?",
                                 replaceAll ? platform::ui::mrYes : platform::ui::mrNo);
            script.expectMessage(
                QStringLiteral("The table \"%1\" in the archive holds %2.").arg(table, objects));
            const ImportOutcome out = import(archive, script);
            EXPECT_FALSE(out.imported);
            EXPECT_TRUE(out.failure.contains("The archive is refused")) << qPrintable(out.failure);
            EXPECT_EQ(filesOf(officeDir()), before);
            EXPECT_EQ(textOf(vesselDir() + "General.DB", "SELECT ShipName FROM General"), "Sea Star");
            int named = 0;
            for (const corvel::ErrLogRow& row : corvel::readFallbackRows())
                named += row.message.contains(objects) ? 1 : 0;
            EXPECT_EQ(named, 1) << "the error log names the refused file's objects";
            QFile::remove(corvel::fallbackLogPath());
        }
    }
}

// Libraries in an archive (a shop-test library among them, whatever its letter case or suffix) never reach
// the vessel's folder: the program loads such a library from its own folder only. Each is named in the log.
TEST_F(ImportHostileTest, ALibraryInTheArchiveNeverComesIn) {
    officeWithTheShipsTables();
    const QStringList libraries = {"navbase.dll", "NAVBASE.SO", "navbase.so.1", "Navbase.Dll"};
    QList<CraftEntry> entries;
    for (const QString& name : libraries)
        entries.append(storedEntry(name.toUtf8(), "\x7f" + QByteArray("ELF library of ") + name.toUtf8()));
    const QString archive = writeArchive(QStringLiteral("QVN_Data.zip"), entries);
    const QMap<QString, QByteArray> before = filesOf(vesselDir());
    ScriptedResponder script;
    script.expectMessage("were not taken; the error log names them");
    const ImportOutcome out = import(archive, script);
    ASSERT_TRUE(out.imported) << qPrintable(out.failure);
    EXPECT_EQ(out.rejectedEntries, libraries.size());
    EXPECT_EQ(filesOf(vesselDir()), before);
    QStringList named;
    for (const corvel::ErrLogRow& row : corvel::readFallbackRows())
        if (row.message.contains("a program library is never taken from an archive"))
            named << row.message;
    for (const QString& name : libraries)
        EXPECT_EQ(named.filter("\"" + name + "\"").size(), 1) << name.toStdString();
}

// 200 MiB of zeros in 0.2 MB, none of its entries over a mebibyte: refused as a whole, naming the archive.
TEST_F(ImportHostileTest, AZipBombIsRefusedByName) {
    officeWithTheShipsTables();
    QList<CraftEntry> entries;
    for (int i = 0; i < 200; ++i)
        entries.append(platform::zip::test::zeroBomb(QByteArray("Zeros") + QByteArray::number(i) + ".DB", 1));
    const QString archive = writeArchive(QStringLiteral("QVN_Data_SeaStar_1_2_2024.ZIP"), entries);
    const QMap<QString, QByteArray> before = filesOf(vesselDir());
    ScriptedResponder script;
    script.expectMessage("QVN_Data_SeaStar_1_2_2024.ZIP");
    const ImportOutcome out = import(archive, script);
    EXPECT_FALSE(out.imported);
    EXPECT_TRUE(out.failure.contains(archive)) << qPrintable(out.failure);
    EXPECT_TRUE(out.failure.contains("compressed suspiciously well")) << qPrintable(out.failure);
    EXPECT_EQ(filesOf(vesselDir()), before);
}

} // namespace
} // namespace qvnw::office
