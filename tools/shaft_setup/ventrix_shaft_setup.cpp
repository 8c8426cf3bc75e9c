// ventrix-shaft-setup: opens a shaft-power driver's communication test window and adds a database alias
// (the MRX program's tables), which the program itself does not offer yet. It can also name an engine's
// driver and run its set-up, as system set-up does.
//
//   ventrix-shaft-setup <engine name> <driver file | None> [--setup] [--test]
//   ventrix-shaft-setup --add-alias <alias> <folder>
// The engine is found by its Name in Engines.DB of the "QVN" alias; the driver is loaded from the program
// folder, as QVN loads it.

#include "base/contracts/ShaftPowerContract.h"
#include "base/schema/TableNames.h"
#include "common/CorvelInterface.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "shared/pluginhost/PluginEntryPoints.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ventrix-shaft-setup <engine name> <driver file | None> [--setup] [--test]\n"
                 "       ventrix-shaft-setup --add-alias <alias> <folder>\n"
                 "  Names the engine's shaft-power driver (QVNShaft_QXV.dll, QVNShaft_MRXTable.dll or\n"
                 "  None) in the vessel of the \"QVN\" alias; --setup shows the driver's set-up dialog\n"
                 "  for the engine, --test its communication test window.\n"
                 "  --add-alias adds a database alias (the MRX program's tables) to the configuration.\n");
    return 2;
}

void setDriver(const QString& engine, const QString& driver) {
    platform::db::Session session;
    platform::db::Table engines(&session);
    engines.setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
    engines.setTableName(QString::fromLatin1(ventrix::schema::kEnginesTable));
    engines.Open();
    if (!engines.Locate(QStringLiteral("Name"), QVariantList{engine}))
        throw std::runtime_error(
            QStringLiteral("the vessel has no engine named \"%1\" in Engines.DB").arg(engine).toStdString());
    platform::db::editAndPost(
        engines, [&] { engines.FieldByName(QStringLiteral("ShaftPowerInputDriver")).setAsString(driver); });
}

void call(const QString& driver, const QString& engine, bool setup, bool test) {
    ventrix::ShaftPowerEntryPoints plugin;
    if (!plugin.load(driver))
        throw std::runtime_error(
            QStringLiteral("%1: %2")
                .arg(ventrix::ShaftPowerEntryPoints::loadFailureMessage(), plugin.errorString())
                .toStdString());
    const ShortString name = corvel::toShortString(engine);
    if (setup)
        plugin.SP_RunSetup(&name);
    if (test)
        plugin.SP_RunTest(&name);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("--add-alias")) {
            if (args.size() != 3)
                return usage();
            platform::db::addEngineAlias(args[1], args[2]);
            return 0;
        }
        const bool setup = args.removeAll(QStringLiteral("--setup")) > 0;
        const bool test = args.removeAll(QStringLiteral("--test")) > 0;
        if (args.size() != 2 || args[0].startsWith(u'-') || args[1].startsWith(u'-'))
            return usage();
        setDriver(args[0], args[1]);
        if ((setup || test) && args[1].compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
            call(args[1], args[0], setup, test);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ventrix-shaft-setup: %s\n", e.what());
        return 1;
    }
}
