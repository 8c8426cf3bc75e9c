// ventrix-demo-vessel: writes the demo vessel (a configured engine with its datalogger installation) into a
// new vessel folder, or tells the COM port a vessel's communication box uses.
//   ventrix-demo-vessel <data.json> <folder>   exit 0 written, 2 bad data or usage, 1 any other failure
//   ventrix-demo-vessel --com-port [<folder>]  prints the port number; the folder defaults to the "QVN" alias
//   ventrix-demo-vessel --datalogger [<folder>] prints RT6000 or RT40: whose port --com-port names

#include "base/schema/TableNames.h"
#include "platform/db/EngineConfig.h"
#include "tools/demo_vessel/DemoVessel.h"
#include "tools/tablefill/RowWriter.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ventrix-demo-vessel <data.json> <folder>\n"
                 "       ventrix-demo-vessel --com-port [<folder>]\n"
                 "       ventrix-demo-vessel --datalogger [<folder>]\n"
                 "  Writes the demo vessel into a new (or empty) folder, or prints the COM port of a\n"
                 "  vessel's communication box (default: the vessel of the database alias QVN).\n");
    return 2;
}

int printComPort(const QStringList& args, bool kind) {
    QString folder = args.value(0);
    if (folder.isEmpty()) {
        folder = platform::db::engineAliasPath(QString::fromLatin1(ventrix::schema::kDataAlias))
                     .value_or(QString());
        if (folder.isEmpty()) {
            std::fprintf(stderr,
                         "ventrix-demo-vessel: the database alias %s is not set; run "
                         "scripts/first-run-config or name the vessel folder\n",
                         ventrix::schema::kDataAlias);
            return 1;
        }
    }
    if (kind)
        std::printf("%s\n", qPrintable(ventrix::demo::datalogger(folder)));
    else
        std::printf("%d\n", ventrix::demo::communicationPort(folder));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("--com-port") || args.value(0) == QLatin1String("--datalogger")) {
            if (args.size() > 2)
                return usage();
            return printComPort(args.mid(1), args[0] == QLatin1String("--datalogger"));
        }
        if (args.size() != 2 || args[0].startsWith(u'-'))
            return usage();
        ventrix::demo::writeVessel(ventrix::demo::loadData(args[0]), args[1]);
        return 0;
    } catch (const ventrix::tablefill::FillError& e) {
        std::fprintf(stderr, "ventrix-demo-vessel: bad demo data: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ventrix-demo-vessel: %s\n", e.what());
        return 1;
    }
}
