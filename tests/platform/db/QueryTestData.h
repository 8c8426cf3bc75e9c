/*
 * Builds the data the query tests run on. SetUp makes a folder named vessel under the base
 * environment's dir_, registers it as the alias QVN and writes three table files into it with
 * plain SQL through make. MeanData.DB also holds a _vx_fields table that gives each MeanData
 * column its kind and size. Its third row has nulls and a Cylinders text full of quotes, which the
 * parameter tests compare with. Tests run their queries on session_ and collect result values with
 * column.
 */
#pragma once
// A data folder with three table files made with plain SQL, reachable as the alias "QVN":
//   MeanData.DB  MeasureKey, EngineNo, Approved (logical), MeanRPM, MeasureDate, Cylinders
//   MeasData.DB  MeasureKey, CylinderNo, Pmax
//   engines.db   (lower-case file name) IDNumber, Name

#include "platform/db/Query.h"
#include "platform/db/TableFile.h"
#include "tests/platform/db/EngineConfigTestEnv.h"

namespace platform::db::test {

class QueryData : public EngineConfigEnv {
protected:
    void SetUp() override {
        // The base SetUp runs first, before dir_ is used for the folder.
        EngineConfigEnv::SetUp();
        folder_ = dir_.filePath("vessel");
        ASSERT_TRUE(QDir().mkpath(folder_));
        addEngineAlias("QVN", folder_);
        // The doubled quotes in the last row store the text x' or '1'='1 in Cylinders.
        make("MeanData.DB", R"(
            CREATE TABLE MeanData (MeasureKey INTEGER, EngineNo INTEGER, Approved INTEGER, MeanRPM REAL,
                                   MeasureDate TEXT, Cylinders TEXT);
            CREATE TABLE _vx_fields (position INTEGER NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL,
                                     size INTEGER NOT NULL DEFAULT 0, required INTEGER NOT NULL DEFAULT 0,
                                     default_value, min_value, max_value);
            INSERT INTO _vx_fields (position, name, kind, size) VALUES (0, 'MeasureKey', 'long', 0),
                (1, 'EngineNo', 'long', 0), (2, 'Approved', 'logical', 0), (3, 'MeanRPM', 'number', 0),
                (4, 'MeasureDate', 'date', 0), (5, 'Cylinders', 'alpha', 6);
            INSERT INTO MeanData VALUES (1, 1, 1, 97.5, '2024-03-01', '1..6'), (2, 1, 0, 2.5, '2024-03-02', '1..6'),
                                        (3, 2, NULL, NULL, NULL, 'x'' or ''1''=''1');)");
        make("MeasData.DB", R"(
            CREATE TABLE MeasData (MeasureKey INTEGER, CylinderNo INTEGER, Pmax REAL);
            INSERT INTO MeasData VALUES (1, 1, 150.25), (1, 2, 151.5), (2, 1, 140.0);)");
        make("engines.db", R"(
            CREATE TABLE engines (IDNumber INTEGER, Name TEXT);
            INSERT INTO engines VALUES (1, 'ME1'), (2, 'ME2');)");
    }

    void make(const QString& file, const char* sql) {
        // CreateIfMissing lets each call create its file in folder_ on its own connection.
        Connection c = Connection::open(QDir(folder_).filePath(file), Connection::OpenMode::CreateIfMissing);
        c.execScript(QString::fromUtf8(sql));
    }

    // The first column of every row, as text.
    static QStringList column(Query& q, const QString& field) {
        QStringList out;
        // Reads the field named by field, not the first column, on every row from First until Eof,
        // and leaves the query at Eof; nulls come out as empty text and an empty result as an
        // empty list.
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(field).AsString();
        return out;
    }

    QString folder_;
    // Every Query in the tests is made on this session, with the alias QVN or a folder path.
    Session session_{"MainSession"};
};

} // namespace platform::db::test
