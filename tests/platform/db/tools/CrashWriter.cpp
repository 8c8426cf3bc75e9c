// Posts the crash-safety rows one by one through the cursor: "CrashWriter <folder> <last key>". Goes on
// after the highest key already in the table, prints "ready" once the table is open, and is killed by the
// test at a random moment.
#include "../CrashSafetyRows.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"

#include <cstdio>
#include <cstdlib>

using namespace platform::db;
using namespace platform::db::test;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: CrashWriter <folder> <last key>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int last = std::atoi(argv[2]);
    try {
        Table t;
        t.setDatabaseName(folder);
        t.setTableName(QStringLiteral("Crash.DB"));
        t.setFieldDefs(crashTableDef());
        if (!t.Exists())
            t.CreateTable();
        t.Open();
        t.Last();
        int key = t.IsEmpty() ? 0 : t.FieldByName(QStringLiteral("Key")).AsInteger();
        std::printf("ready %d\n", key);
        std::fflush(stdout);
        while (++key <= last) {
            t.Append();
            t.FieldByName(QStringLiteral("Key")).setAsInteger(key);
            t.FieldByName(QStringLiteral("Label")).setAsString(crashLabel(key));
            t.FieldByName(QStringLiteral("Value")).setAsFloat(crashValue(key));
            t.FieldByName(QStringLiteral("Body")).setAsString(crashBody(key));
            if (!t.Post())
                return 3;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "CrashWriter: %s\n", e.what());
        return 1;
    }
}
