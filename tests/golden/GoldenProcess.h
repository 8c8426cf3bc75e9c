#pragma once
// Runs the calc_golden program on one case file and collects what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace ventrix::golden::test {

struct RunOutput {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline RunOutput runCalcGolden(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.start(QStringLiteral(CALC_GOLDEN_BIN), arguments);
    RunOutput result;
    // Only a guard against a runner that hangs; a case takes well under a second.
    result.finished = process.waitForStarted(30000) && process.waitForFinished(90000);
    if (!result.finished)
        process.kill();
    process.waitForFinished(5000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace ventrix::golden::test
