#pragma once
// The world of a plug-in test: the private data-folder world of the Corvel tests (rows the plug-ins write
// without a data module land in Corvel's fallback log), a trace file and an optional script for the fake
// plug-ins, and a sink that records the rows of the host's binding.

#include "common/CorvelErrorFallback.h"
#include "platform/os/PluginLibrary.h"
#include "plugins/fakes/FakeScript.h"
#include "tests/common/CorvelTestEnv.h"

#include <QFile>
#include <QRegularExpression>
#include <vector>

namespace ventrix::plugins::test {

// The rows a binding wrote.
class RowRecorder {
public:
    platform::os::PluginErrorSink sink() {
        return [this](const platform::os::PluginError& row) { rows.push_back(row); };
    }
    std::vector<platform::os::PluginError> rows;
};

class PluginEnv : public corvel::test::CorvelEnv {
protected:
    // The fakes' trace, one call per line.
    QStringList traceLines() const {
        QFile file(tracePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void clearTrace() const { QFile::remove(tracePath()); }
    // Lines of the trace that begin with entry.
    QStringList traceOf(const QString& entry) const {
        return traceLines().filter(QRegularExpression("^" + entry + "\\("));
    }
    // Gives the fakes a script; read by a fake on its first use after it was loaded.
    void writeScript(const QByteArray& text) {
        const QString path = root_.filePath("script.txt");
        platform::os::test::writeFile(path, text);
        qputenv(ventrix::fakes::kScriptVariable, QFile::encodeName(path));
    }
    // The rows the plug-ins wrote through Corvel (no data module: the fallback log).
    QList<corvel::ErrLogRow> pluginRows() const { return corvel::readFallbackRows(); }

    QString tracePath() const { return root_.filePath("trace.txt"); }

    RowRecorder recorder;

private:
    platform::os::ScopedEnv trace_{ventrix::fakes::kTraceVariable, root_.filePath("trace.txt")};
    platform::os::ScopedEnv script_{ventrix::fakes::kScriptVariable, std::nullopt};
};

} // namespace ventrix::plugins::test
