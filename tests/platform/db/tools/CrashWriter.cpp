// The program the crash-safety tests kill at random moments. It prints "ready ..." once it has the table,
// then works until it is killed:
//   CrashWriter <folder> <last key>     posts the crash rows one by one through the cursor, going on after
//                                       the highest key already in the table
//   CrashWriter --restructure <folder>  adds and drops columns of the table, in place and the copy way
//   CrashWriter --joined <folder>       sets every row of Left.DB and Right.DB to generation 1 through
//                                       cursors, in one joined transaction; the kill seam
//                                       (VENTRIX_TEST_KILL_AT_STEP) ends it at the step the test picks
#include "../CrashSafetyRows.h"
#include "platform/db/JoinedTransaction.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/os/TestKillPoint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform::db;
using namespace platform::db::test;

namespace {

int post(const QString& folder, int last) {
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
}

int restructure(const QString& folder) {
    TableDef wider = crashTableDef();
    FieldDef extra;
    extra.name = QStringLiteral("Extra");
    extra.kind = FieldKind::Number;
    wider.fields.append(extra);
    FieldDef inPlace;
    inPlace.name = QStringLiteral("InPlace");
    inPlace.kind = FieldKind::Long;
    std::printf("ready 0\n");
    std::fflush(stdout);
    for (;;) {
        restructureTable(folder, QStringLiteral("Crash.DB"), wider);
        restructureTable(folder, QStringLiteral("Crash.DB"), crashTableDef());
        addColumn(folder, QStringLiteral("Crash.DB"), inPlace);
        dropColumn(folder, QStringLiteral("Crash.DB"), inPlace.name);
    }
}

// Left.DB and Right.DB with rows 1..kJoinedRows, all of generation 0; made when missing, before the seam
// counts.
int joined(const QString& folder) {
    for (const char* name : {"Left.DB", "Right.DB"}) {
        Table t;
        t.setDatabaseName(folder);
        t.setTableName(QString::fromLatin1(name));
        t.setFieldDefs(crashTableDef());
        if (t.Exists())
            continue;
        t.CreateTable();
        t.Open();
        for (int key = 1; key <= kJoinedRows; ++key) {
            t.Append();
            t.FieldByName(QStringLiteral("Key")).setAsInteger(key);
            t.FieldByName(QStringLiteral("Value")).setAsFloat(0);
            t.FieldByName(QStringLiteral("Body")).setAsString(crashBody(key));
            if (!t.Post())
                return 3;
        }
    }
    platform::os::armTestKillPoint(true);
    Table left, right;
    for (auto [t, name] : {std::pair{&left, "Left.DB"}, std::pair{&right, "Right.DB"}}) {
        t->setDatabaseName(folder);
        t->setTableName(QString::fromLatin1(name));
        t->Open();
    }
    JoinedTransaction transaction(left.filePath(), {{right.filePath(), QStringLiteral("\"Key\" > ?"), {0}}});
    for (Table* t : {&left, &right})
        for (t->First(); !t->Eof(); t->Next()) {
            t->Edit();
            t->FieldByName(QStringLiteral("Value")).setAsFloat(1);
            t->FieldByName(QStringLiteral("Label")).setAsString(QStringLiteral("generation 1"));
            if (!t->Post())
                return 3;
        }
    transaction.commit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "--joined") == 0)
            return joined(QString::fromLocal8Bit(argv[2]));
        if (argc == 3 && std::strcmp(argv[1], "--restructure") == 0)
            return restructure(QString::fromLocal8Bit(argv[2]));
        if (argc == 3)
            return post(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
        std::fprintf(stderr, "usage: CrashWriter <folder> <last key> | CrashWriter --restructure <folder>\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "CrashWriter: %s\n", e.what());
        return 1;
    }
}
