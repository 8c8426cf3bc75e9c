// Moves staged files into a folder as "replace all" does, and ends itself with SIGKILL before step
// <kill-at> (-1: never), as a crash or a power loss would.
// Usage: office_replace_tool <folder> <staging> <kill-at> <name>...

#include "app/office/ReplaceFiles.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: office_replace_tool <folder> <staging> <kill-at> <name>...\n");
        return 2;
    }
    const int killAt = args[3].toInt();
    qvnw::office::setReplaceStepHook([killAt](int step) {
        if (step == killAt)
            std::raise(SIGKILL);
    });
    try {
        qvnw::office::replaceFiles(args[1], args[2], args.mid(4));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
