// db_table_tool <folder> <table> set <key> <field> <value>   edits one field of the row with that key
// db_table_tool <folder> <table> append <key> <field> <value> appends a row
// Exit code 0 on success; the error message on stderr otherwise.
#include "platform/db/Table.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: db_table_tool folder table set|append key field value\n");
        return 2;
    }
    try {
        platform::db::Table t;
        t.setDatabaseName(args[1]);
        t.setTableName(args[2]);
        t.Open();
        if (args[3] == "set") {
            if (!t.FindKey({args[4].toInt()})) {
                std::fprintf(stderr, "no row with key %s\n", qPrintable(args[4]));
                return 1;
            }
            t.Edit();
        } else {
            t.Append();
            t.Fields(0).setAsString(args[4]);
        }
        t.FieldByName(args[5]).setAsString(args[6]);
        return t.Post() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
