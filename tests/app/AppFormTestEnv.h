#pragma once
// Shared by the form tests: the real program file, a file without version block, and a help handler that
// records the contexts it was asked for.

#include "platform/ui/Responder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

namespace qvnw::apptest {

// The QVN built beside the tests; its FileVersion is the project's version with a fourth part.
inline QString programFile() {
    return QCoreApplication::applicationDirPath() + "/QVN";
}
inline QString programFileVersion() {
    return QString(VENTRIX_PROJECT_VERSION) + ".0";
}

// A plain file in a temporary folder: no version block.
class FileWithoutBlock {
public:
    FileWithoutBlock() {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\necho no version block\n");
    }
    QString path() const { return dir_.filePath("NoBlock"); }
    bool isValid() const { return dir_.isValid() && QFile::exists(path()); }

private:
    QTemporaryDir dir_;
};

// Installs a help handler that records the contexts; the previous handler comes back on destruction.
class RecordedHelp {
public:
    RecordedHelp() : previous_(platform::ui::helpHandler()) {
        contexts().clear();
        platform::ui::setHelpHandler([](int context) { contexts().push_back(context); });
    }
    ~RecordedHelp() { platform::ui::setHelpHandler(previous_); }
    RecordedHelp(const RecordedHelp&) = delete;
    RecordedHelp& operator=(const RecordedHelp&) = delete;

    static std::vector<int>& contexts() {
        static std::vector<int> seen;
        return seen;
    }

private:
    platform::ui::HelpHandler previous_;
};

} // namespace qvnw::apptest
