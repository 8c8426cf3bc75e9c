/*
 * Builds the host's entry-point tables for the datalogger, shaft-power and filter plug-ins on the
 * shared EntryPointTable, each with its own unit name, label and sink. corvelErrorSink turns each
 * binding row into a row of Corvel's error system. Only the datalogger table adds a load-failure
 * text, a lookup by name and its own row for a missing export.
 */
#include "shared/pluginhost/PluginEntryPoints.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"

#include <cerrno>

namespace ventrix {

namespace {
const QString kDataloggerUnit = QStringLiteral("QVNW_DataloggerInterface");
}

platform::os::PluginErrorSink corvelErrorSink() {
    return [](const platform::os::PluginError& row) {
        // The row's name and value arrays are left empty, and the criticality is narrowed to the
        // byte the call takes.
        const TErrVarArray empty{};
        corvel::writeToErrSystemDB(row.unit, row.routine, row.message, empty, empty,
                                   static_cast<uint8_t>(row.criticality));
    };
}

DataloggerEntryPoints::DataloggerEntryPoints(platform::os::PluginErrorSink sink)
    : EntryPointTable(kDataloggerUnit, QStringLiteral("datalogger"), std::move(sink), corvel::errLogOnly) {}

QString DataloggerEntryPoints::loadFailureMessage() const {
    // The system's text, then which file and why, so the user knows what to install or correct.
    return QStringLiteral("Unable to load Datalogger DLL. Windows Error code=%1\r%2")
        .arg(errorCode())
        .arg(errorString());
}

QFunctionPointer DataloggerEntryPoints::LocateDataloggerProcedure(const QString& name) {
    // errno is cleared first, so the code written in the row comes from this lookup alone.
    errno = 0;
    const QFunctionPointer function = locate(name.toLatin1().constData());
    if (!function)
        missingEntryPoint(name.toLatin1().constData(), errno);
    return function;
}

void DataloggerEntryPoints::missingEntryPoint(const char* name, int code) {
    // No closing quote after the name: the row reads as the system always wrote it.
    report(QStringLiteral("LocateDataloggerProcedure"),
           QStringLiteral("Unable to locate datalogger procedure \"%1\rWindows Error code=%2")
               .arg(QString::fromLatin1(name))
               .arg(code),
           corvel::errSimpleBox);
}

ShaftPowerEntryPoints::ShaftPowerEntryPoints(platform::os::PluginErrorSink sink)
    : EntryPointTable(QStringLiteral("QVNW_ShaftPowerInterface"), QStringLiteral("shaft power input"),
                      std::move(sink), corvel::errLogOnly) {}

FilterEntryPoints::FilterEntryPoints(platform::os::PluginErrorSink sink)
    : EntryPointTable(QStringLiteral("QVNW_FilterInterface"), QStringLiteral("filter"), std::move(sink),
                      corvel::errLogOnly) {}

} // namespace ventrix
