#pragma once
// A ship that exports and an office vessel that imports, for the import tests: the ship's transfers, the
// switch to the office and one import of an archive.

#include "app/office/ExportDataModel.h"
#include "app/office/ImportDataModel.h"
#include "platform/db/EngineConfig.h"
#include "platform/time/Clock.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qvnw::office::test {

using ventrix::test::ScriptedResponder;

// Every row of a table file as text, in key order, with the column names first.
inline QStringList rowsOf(const QString& path, const QString& orderBy) {
    QStringList rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QString base = QFileInfo(path).completeBaseName();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(base, orderBy).toUtf8().constData(), -1,
        &st, nullptr);
    if (st) {
        QStringList names;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            names << QString::fromUtf8(sqlite3_column_name(st, c));
        rows << names.join(u'|');
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            rows << cells.join(u'|');
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

inline QMap<QString, QByteArray> filesOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files[it.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return files;
}

class ImportEnv : public apptest::VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(exportDir()));
        ASSERT_TRUE(QDir().mkpath(vesselDir()));
    }
    QString exportDir() const { return root_.filePath("usb") + u'/'; }
    QString shipDataDir() const { return dataDir(); }
    QString vesselDir() const { return officeDir() + "QVNData - Sea Star/"; }

    void makeShip() { createShip("Sea Star"); }
    void addSet(int32_t key, const QDate& date, int cylinders, double tdcOffset = 0.0) {
        addDataSet({key, 1, date, QTime(9, 30), cylinders});
        platform::db::Table& measure = dm().TBL_Measure;
        for (int cylinder = 1; cylinder <= cylinders; ++cylinder) {
            ASSERT_TRUE(measure.FindKey({key, cylinder}));
            platform::db::editAndPost(measure, [&] {
                measure.FieldByName("TDCOffset").setAsFloat(tdcOffset + cylinder * 0.25);
                measure.FieldByName("PCylMax").setAsFloat(100.0 + key + cylinder);
            });
        }
    }
    QString transfer(const QDateTime& at) {
        platform::time::FixedClock clock(at);
        ExportDataModel model(dm());
        model.setTargetFolder(exportDir());
        model.setType(ExportType::Transfer);
        ScriptedResponder script;
        script.expectMessage("new measurement(s)");
        const ExportOutcome out = model.Export();
        EXPECT_TRUE(out.archiveWritten);
        return out.archivePath;
    }
    // The ship's backup into the export folder, without the log files.
    void backup() {
        ExportDataModel model(dm());
        model.setTargetFolder(exportDir());
        model.setType(ExportType::Backup);
        model.includes.logFiles = false;
        ScriptedResponder script;
        script.expectMessage("have been exported");
        ASSERT_TRUE(model.Export().archiveWritten);
    }
    // A ship with a data set, and its tables in the office vessel, so that opening them again after an
    // import makes none.
    void officeWithTheShipsTables(int mode = 2) {
        makeShip();
        addSet(101, QDate(2024, 1, 10), 2);
        switchToOffice(mode);
        for (const QString& table : QDir(shipDataDir()).entryList({"*.DB"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipDataDir() + table, vesselDir() + table));
    }
    // The ship's module goes; an office module (mode 2 or 4) takes the vessel's folder as its data folder.
    void switchToOffice(int mode = 2) {
        dm_.reset();
        setProgramMode(mode);
        platform::db::setEngineAliasPath(QStringLiteral("QVN"), vesselDir());
        create();
        platform::db::appendAndPost(dm().TBL_OfficeShipList, [&] {
            dm().TBL_OfficeShipList.FieldByName("ShipName").setAsString("Sea Star");
            dm().TBL_OfficeShipList.FieldByName("ShipDirectory").setAsString("QVNData - Sea Star");
        });
        dm().DataFolder = vesselDir();
    }
    ImportOutcome import(const QString& archive, ScriptedResponder& script) {
        ImportDataModel model(dm(), QStringLiteral("Sea Star"));
        model.setSource(archive);
        model.closeOtherConnections = [] {};
        model.reopenOtherConnections = [] {};
        model.onStatus = [this](const QString& text) { statuses_ << text; };
        const ImportOutcome out = model.Import();
        script.verifyAllUsed();
        return out;
    }

    // Every status text of the imports so far.
    QStringList statuses_;
};

} // namespace qvnw::office::test
