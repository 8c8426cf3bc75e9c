/*
 * Reads and writes named settings under one subkey through QSettings in native format and user
 * scope, opening a fresh QSettings for each call. Before every open, checkSettingsFiles() requires
 * each candidate settings file to be a regular file within kConfigFileLimit, and turns a
 * RegularFileError into a RegistryError. Typed reads go through readParsed(), which gives the
 * default for a missing value and throws through badValue() for text its parser rejects. Writes
 * store text and sync at once, throwing when QSettings reports an error.
 */
#include "platform/os/Registry.h"

#include "platform/os/Folders.h"
#include "platform/os/RegularFile.h"

#include <QDir>
#include <QLocale>
#include <QSettings>

namespace platform::os {

namespace {

const QString organisation = QStringLiteral("Vesk");
const QString application = QStringLiteral("Ventrix");

// Only text that QString::toInt takes whole counts: "12" gives 12; "12a" and "" give nullopt.
std::optional<int> parseInteger(const QString& text) {
    bool ok = false;
    const int result = text.toInt(&ok);
    return ok ? std::optional<int>(result) : std::nullopt;
}

QString userConfigHome() {
    // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG rules require: "cfg" gives
    // "~/.config".
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!home.startsWith(u'/'))
        home = joinPath(QDir::homePath(), QStringLiteral(".config"));
    return home;
}

// Every file QSettings may read for us: the application's and the organisation's, the user's and the
// system's. QSettings reads a FIFO in their place until it ends and says nothing of a file it cannot read.
void checkSettingsFiles() {
    QStringList folders{userConfigHome()};
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // An unset or empty XDG_CONFIG_DIRS means /etc/xdg; "/a::/b" gives the folders /a and /b.
    folders << (dirs.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")}
                               : dirs.split(u':', Qt::SkipEmptyParts));
    // Each folder has two candidates: the application's file inside the organisation's folder, and
    // the organisation's own file.
    for (const QString& folder : folders)
        for (const QString& name : {organisation + u'/' + application + QStringLiteral(".conf"),
                                    organisation + QStringLiteral(".conf")}) {
            try {
                // A missing file passes; only one that exists but is not a regular file, is too
                // large or cannot be read stops the open.
                checkRegularFile(joinPath(folder, name), kConfigFileLimit,
                                 QStringLiteral("The settings file"));
            } catch (const RegularFileError& e) {
                throw RegistryError(e.message());
            }
        }
}

} // namespace

// Both separators become "/" and outer ones are trimmed: "\SerialPorts\COM1\" becomes
// "SerialPorts/COM1".
Registry::Registry(const QString& key) : key_(QString(key).replace(u'\\', u'/')) {
    while (key_.startsWith(u'/'))
        key_.remove(0, 1);
    while (key_.endsWith(u'/'))
        key_.chop(1);
}

std::unique_ptr<QSettings> Registry::open() const {
    checkSettingsFiles();
    auto settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    // An empty key means the root, so names are used without a group.
    if (!key_.isEmpty())
        settings->beginGroup(key_);
    return settings;
}

QVariant Registry::read(const QString& name) const {
    return open()->value(name);
}

void Registry::change(const QString& name, const std::optional<QString>& text) {
    auto settings = open();
    // No text means delete, so writes and deletes share the sync and error check below.
    if (text)
        settings->setValue(name, *text);
    else
        settings->remove(name);
    // Syncing now makes a failed write show up here as an exception rather than later or never.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw RegistryError(QStringLiteral("Unable to %1 the setting \"%2\" in \"%3\". Check that the folder "
                                           "exists and that you may write to it.")
                                .arg(text ? QStringLiteral("save") : QStringLiteral("delete"),
                                     joinPath(key_, name), settings->fileName()));
}

// Never returns. The message gives the full key path and the user's file, so the user can find the
// bad value.
void Registry::badValue(const QString& name, const QVariant& value, const char* kind) const {
    throw RegistryError(
        QStringLiteral("The setting \"%1\" holds \"%2\", which is not %3. Correct or delete it in "
                       "\"%4\".")
            .arg(joinPath(key_, name), value.toString(), QLatin1String(kind), userFileName()));
}

QString Registry::readString(const QString& name, const QString& defaultValue) const {
    const QVariant value = read(name);
    // Any stored value is taken as its text form; only a missing value gives the default.
    return value.isValid() ? value.toString() : defaultValue;
}

template <typename T, typename Parse>
T Registry::readParsed(const QString& name, T defaultValue, const char* kind, Parse parse) const {
    const QVariant value = read(name);
    if (!value.isValid())
        return defaultValue;
    // Surrounding spaces are ignored: " 42 " reads as 42.
    const std::optional<T> result = parse(value.toString().trimmed());
    if (!result)
        badValue(name, value, kind);
    // Reached only with a value, since badValue() throws.
    return *result;
}

int Registry::readInteger(const QString& name, int defaultValue) const {
    return readParsed<int>(name, defaultValue, "a whole number", parseInteger);
}

int Registry::readIntegerInRange(const QString& name, int minimum, int maximum, int defaultValue) const {
    const QString kind = QStringLiteral("a whole number from %1 to %2").arg(minimum).arg(maximum);
    // kindText must outlive the call because readParsed() takes kind as a raw pointer.
    const QByteArray kindText = kind.toUtf8();
    return readParsed<int>(name, defaultValue, kindText.constData(),
                           [minimum, maximum](const QString& text) -> std::optional<int> {
                               const std::optional<int> result = parseInteger(text);
                               // An out-of-range number becomes nullopt, so it gets the same error
                               // as text: with 1 to 10, "11" is "not a whole number from 1 to 10".
                               if (result && (*result < minimum || *result > maximum))
                                   return std::nullopt;
                               return result;
                           });
}

bool Registry::readBool(const QString& name, bool defaultValue) const {
    return readParsed<bool>(
        name, defaultValue, "true or false", [](const QString& text) -> std::optional<bool> {
            // "TRUE", "True" and "1" give true; "yes" or "2" is an error.
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
                return true;
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
                return false;
            return std::nullopt;
        });
}

double Registry::readDouble(const QString& name, double defaultValue) const {
    return readParsed<double>(name, defaultValue, "a number",
                              [](const QString& text) -> std::optional<double> {
                                  bool ok = false;
                                  // QString::toDouble ignores the locale: stored numbers always use ".".
                                  const double result = text.toDouble(&ok);
                                  return ok ? std::optional<double>(result) : std::nullopt;
                              });
}

void Registry::writeString(const QString& name, const QString& value) {
    change(name, value);
}
void Registry::writeInteger(const QString& name, int value) {
    change(name, QString::number(value));
}
void Registry::writeBool(const QString& name, bool value) {
    change(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}
void Registry::writeDouble(const QString& name, double value) {
    // The shortest text that reads back as the same double, with "." whatever the locale: 0.1 is
    // stored as "0.1".
    change(name, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool Registry::valueExists(const QString& name) const {
    // Like read(), this opens through the file checks first.
    return open()->contains(name);
}

void Registry::deleteValue(const QString& name) {
    // QSettings::remove("") would clear the whole key.
    if (name.isEmpty())
        return;
    change(name, std::nullopt);
}

QString Registry::userFileName() {
    // Gives the user-scope path without the file checks that open() makes.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, application).fileName();
}

void Registry::reloadPaths() {
    // Affects only QSettings objects created afterwards, and each open() creates a new one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userConfigHome());
}

} // namespace platform::os
