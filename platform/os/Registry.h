#pragma once
// The program's settings store: the "registry" of the original, kept in QSettings' native format under
// organisation "Vesk", application "Ventrix". The root key's values live in the [General] group, subkeys
// ("SerialPorts") are groups. Reads fall back from the user's file to the system's; writes go to the user's.

#include "platform/rtl/Exception.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

namespace platform::os {

// A setting could not be written, or a stored value cannot be read as the type asked for.
class RegistryError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

class Registry {
public:
    // key: empty for the root key, else a subkey; "\" and "/" both separate nested subkeys.
    explicit Registry(const QString& key = {});

    const QString& key() const { return key_; }

    QString readString(const QString& name, const QString& defaultValue = {}) const;
    int readInteger(const QString& name, int defaultValue = 0) const;
    // A whole number from minimum to maximum: a text or a number outside the range raises the same error,
    // which names the range.
    int readIntegerInRange(const QString& name, int minimum, int maximum, int defaultValue = 0) const;
    bool readBool(const QString& name, bool defaultValue = false) const;
    double readDouble(const QString& name, double defaultValue = 0.0) const;

    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeDouble(const QString& name, double value);

    // True when the user's or the system's settings hold the value.
    bool valueExists(const QString& name) const;
    // Removes the user's value; a system value of the same name shows through afterwards.
    void deleteValue(const QString& name);

    // The user's settings file (where writes go).
    static QString userFileName();
    // QSettings fixes the user's folder the first time it is used; this takes XDG_CONFIG_HOME (else
    // ~/.config) again, so a changed environment (tests) is seen.
    static void reloadPaths();

private:
    std::unique_ptr<QSettings> open() const;
    QVariant read(const QString& name) const;
    // Saves text, or deletes the value when there is none.
    void change(const QString& name, const std::optional<QString>& text);
    template <typename T, typename Parse>
    T readParsed(const QString& name, T defaultValue, const char* kind, Parse parse) const;
    [[noreturn]] void badValue(const QString& name, const QVariant& value, const char* kind) const;

    QString key_;
};

} // namespace platform::os
