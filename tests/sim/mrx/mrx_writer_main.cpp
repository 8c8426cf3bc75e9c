// mrx-writer: plays the MRX program's side of its instant table from another process, step by step, so the
// MRX-table plug-in can be tried against tables that change while it samples.
//
//   mrx-writer <folder> <instant table> <step>...
//   init          creates the instant table and MRXPrintoutConfigTab_Options.DB in the folder
//   set:<NewDataSet 0|1>|<PrevLogTime yyyy-MM-ddThh:mm:ss>|<power or null>|<speed or null>
//   log:<count>|<ms>|<power>|<speed>   count new entries, one every ms, stamped with the clock
//   wait:<ms>     (real milliseconds)
//   lock:<ms>     holds an exclusive lock on the table file for that long
//   remove        deletes the table file
// Prints "step <n>" on stdout after each step.

#include "platform/db/Table.h"
#include "tests/sim/mrx/MrxTables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

namespace {

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void set(const QString& folder, const QString& table, const QStringList& f) {
    if (f.size() != 5)
        throw std::invalid_argument("set takes NewDataSet, PrevLogTime, power and speed");
    platform::db::Table t;
    t.setDatabaseName(folder);
    t.setTableName(table);
    t.Open();
    t.First();
    const auto fill = [&] {
        t.FieldByName("NewDataSet").setAsBoolean(f[1] == QLatin1String("1"));
        t.FieldByName("PrevLogTime").setAsDateTime(QDateTime::fromString(f[2], Qt::ISODate));
        for (auto [name, text] : {std::pair{"Shaft Power", f[3]}, std::pair{"Shaft Speed", f[4]}}) {
            if (text == QLatin1String("null"))
                t.FieldByName(name).Clear();
            else
                t.FieldByName(name).setAsFloat(text.toDouble());
        }
    };
    if (t.Eof())
        platform::db::appendAndPost(t, fill);
    else
        platform::db::editAndPost(t, fill);
    t.Close();
}

void lock(const QString& path, int ms) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot lock " + path.toStdString());
    }
    sleepMs(ms);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: mrx-writer <folder> <instant table> <step>...\n");
        return 2;
    }
    const QString folder = args[0];
    const QString table = args[1];
    try {
        for (qsizetype i = 2; i < args.size(); ++i) {
            const QStringList f = args[i].split(u':');
            if (f[0] == QLatin1String("init")) {
                if (!QDir().mkpath(folder))
                    throw std::runtime_error("cannot create " + folder.toStdString());
                ventrix::sim::createMrxTables(folder, table);
            } else if (f[0] == QLatin1String("log")) {
                const QStringList v = args[i].section(u':', 1).split(u'|');
                for (int n = 0; n < v.value(0).toInt(); ++n) {
                    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
                    set(folder, table,
                        {QStringLiteral("set"), QStringLiteral("1"), stamp, v.value(2), v.value(3)});
                    sleepMs(v.value(1).toInt());
                }
            } else if (f[0] == QLatin1String("set"))
                set(folder, table, QStringList{QStringLiteral("set")} + args[i].section(u':', 1).split(u'|'));
            else if (f[0] == QLatin1String("wait"))
                sleepMs(f.value(1).toInt());
            else if (f[0] == QLatin1String("lock"))
                lock(QDir(folder).filePath(table), f.value(1).toInt());
            else if (f[0] == QLatin1String("remove"))
                QFile::remove(QDir(folder).filePath(table));
            else
                throw std::invalid_argument("unknown step " + args[i].toStdString());
            std::printf("step %lld\n", static_cast<long long>(i - 1));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mrx-writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
