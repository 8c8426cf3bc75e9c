// The program the repair tests run where a hang or a signal is what they test:
//   RepairTool verify <file>                         prints "level <n>" and one "problem <text>" per problem
//   RepairTool rebuild <file> <side folder> <backup folder> [slow ms]
//                                                    prints "kept", "moved", "lost", "unknown", "backup" and
//                                                    "problem" lines; with slow ms it prints "data" when the
//                                                    data phase starts and waits that long at each progress
//                                                    step, so a test can signal it mid-way
//   RepairTool open <folder> <table>                 opens the table through the cursor, prints "opened"
// SIGTERM notes a termination request, as the program's own handler does. Exit code 0 on success, 1 with
// the error on stderr, 3 when the work stopped for the termination request.
#include "platform/db/Table.h"
#include "platform/db/TableRepair.h"
#include "platform/os/Termination.h"

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>

using namespace platform::db;

namespace {

void onTerminate(int) {
    platform::os::noteTerminationRequest();
}

void print(const QString& key, const QString& value) {
    std::printf("%s %s\n", qPrintable(key), qPrintable(value));
    std::fflush(stdout);
}

int verify(const QStringList& args) {
    const VerifyResult v = verifyTable(args[2]);
    print(QStringLiteral("level"), QString::number(v.level));
    for (const QString& problem : v.problems)
        print(QStringLiteral("problem"), problem);
    return 0;
}

int rebuild(const QStringList& args) {
    const int slowMs = args.size() > 5 ? args[5].toInt() : 0;
    bool dataStarted = false;
    const RebuildResult r = rebuildTable(
        args[2], args[3],
        [&](RebuildPhase phase, int) {
            if (slowMs <= 0)
                return;
            if (phase == RebuildPhase::Data && !dataStarted) {
                dataStarted = true;
                print(QStringLiteral("data"), {});
            }
            QThread::msleep(slowMs);
        },
        std::nullopt, 2000, args[4]);
    print(QStringLiteral("kept"), QString::number(r.kept));
    print(QStringLiteral("moved"), QString::number(r.moved));
    print(QStringLiteral("lost"), QString::number(r.lost));
    print(QStringLiteral("unknown"), QString::number(r.lossUnknown ? 1 : 0));
    print(QStringLiteral("backup"), r.backupPath);
    for (const QString& problem : r.problems)
        print(QStringLiteral("problem"), problem);
    return 0;
}

int open(const QStringList& args) {
    Table t;
    t.setDatabaseName(args[2]);
    t.setTableName(args[3]);
    t.Open();
    print(QStringLiteral("opened"), t.TableName());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);

    const QStringList args = app.arguments();
    const QString command = args.value(1);
    try {
        if (command == u"verify" && args.size() == 3)
            return verify(args);
        if (command == u"rebuild" && (args.size() == 5 || args.size() == 6))
            return rebuild(args);
        if (command == u"open" && args.size() == 4)
            return open(args);
        std::fprintf(stderr, "usage: RepairTool verify|rebuild|open ...\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return platform::os::terminationRequested() ? 3 : 1;
    }
}
