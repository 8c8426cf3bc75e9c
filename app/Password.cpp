/*
 * Decides whether a typed text opens the extended menus. configured reads the one system settings
 * file and yields the built-in salt and hash, or a salt and hash parsed from the setting, or, on
 * any read or format error, a password with an empty hash that matches nothing. matches hashes the
 * salt plus the upper-cased text with SHA-256 and compares the result with the stored digest
 * without stopping early. The dialog rechecks on every edit and enables OK only on a match.
 */
#include "app/Password.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/os/RegularFile.h"
#include "platform/ui/Dialogs.h"
#include "ui_Password.h"

#include <QCryptographicHash>
#include <QSettings>

namespace qvnw {

namespace {

const QString kBuiltInSalt = QStringLiteral("vx7Qm2Lr");
const QByteArray kBuiltInHash =
    QByteArray::fromHex("dd3f364418ac5ff73436624bee06f31c2f18b042a8fe1aa0733bd8ad2fb22497");

QByteArray hashOf(const QString& salt, const QString& text) {
    // The salt goes first and the text is upper-cased before UTF-8 encoding, so salt "s" with
    // "abc" or "ABC" both hash "sABC".
    return QCryptographicHash::hash((salt + text.toUpper()).toUtf8(), QCryptographicHash::Sha256);
}

// Compares all bytes whatever the first difference, so the time taken tells nothing.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // Differing lengths and an empty stored digest both fail at once, so a refusing password never
    // matches.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

void reportRefusal(const QString& why) {
    corvel::logError(QStringLiteral("Password"), QStringLiteral("ShowPasswordDialog"),
                     why +
                         QStringLiteral(" So no password opens the extended menus. Ask the administrator to "
                                        "correct it."),
                     corvel::errSimpleBox);
}

} // namespace

ExtendedMenusPassword::ExtendedMenusPassword() : salt_(kBuiltInSalt), hash_(kBuiltInHash) {}

ExtendedMenusPassword ExtendedMenusPassword::refusingAll() {
    return ExtendedMenusPassword(QString(), QByteArray());
}

QString ExtendedMenusPassword::settingName() {
    return QStringLiteral("ExtendedMenusPassword");
}

std::optional<ExtendedMenusPassword> ExtendedMenusPassword::parse(const QString& stored) {
    // Surrounding blanks are dropped. A salt holding a colon splits into four parts and is
    // rejected, as is any prefix other than sha256 or a digest that is not exactly 64 characters
    // long.
    const QStringList parts = stored.trimmed().split(u':');
    if (parts.size() != 3 || parts[0] != QLatin1String("sha256") || parts[1].isEmpty() ||
        parts[2].size() != 64)
        return std::nullopt;
    for (const QChar c : parts[2])
        if (!isxdigit(c.toLatin1()))
            return std::nullopt;
    // The 64 checked hex digits give the raw 32 bytes that hashOf's SHA-256 result is compared
    // with.
    return ExtendedMenusPassword(parts[1], QByteArray::fromHex(parts[2].toLatin1()));
}

QString ExtendedMenusPassword::systemSettingsFile() {
    return QStringLiteral("/etc/xdg/Vesk/Ventrix.conf");
}

ExtendedMenusPassword ExtendedMenusPassword::configured() {
    return configured(systemSettingsFile());
}

ExtendedMenusPassword ExtendedMenusPassword::configured(const QString& systemFile) {
    // An administrator's file that cannot be read must not fall back to the built-in password.
    try {
        // A false answer keeps the built-in password; only a thrown error counts as an unreadable
        // file and refuses all.
        if (!platform::os::checkRegularFile(systemFile, platform::os::kConfigFileLimit,
                                            QStringLiteral("The system's settings file")))
            return ExtendedMenusPassword();
    } catch (const platform::os::RegularFileError& e) {
        reportRefusal(e.message());
        return refusingAll();
    }
    QSettings system(systemFile, QSettings::IniFormat);
    const QVariant value = system.value(settingName());
    // The status is read after value, so an error found while reading the file also refuses all.
    if (system.status() != QSettings::NoError) {
        reportRefusal(QStringLiteral("The system's settings file \"%1\" cannot be read.").arg(systemFile));
        return refusingAll();
    }
    // The file exists but has no such setting, so the built-in password still applies.
    if (!value.isValid())
        return ExtendedMenusPassword();
    if (std::optional<ExtendedMenusPassword> password = parse(value.toString()))
        return *password;
    reportRefusal(QStringLiteral("The setting %1 in %2 is not a password hash of the form "
                                 "sha256:<salt>:<64 hex digits>.")
                      .arg(settingName(), systemFile));
    return refusingAll();
}

bool ExtendedMenusPassword::matches(const QString& text) const {
    return !hash_.isEmpty() && sameBytes(hashOf(salt_, text), hash_);
}

TFRM_Password::TFRM_Password(ExtendedMenusPassword expected, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_Password>()), expected_(std::move(expected)) {
    ui->setupUi(this);
    // OK follows each change of the text, so it can only be clicked while the text matches.
    connect(ui->Edit_Password, &QLineEdit::textChanged, this, [this] { Edit_PasswordChange(); });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        platform::ui::ShowMessage(
            QStringLiteral("Help system is not yet implemented, please refer to User's Manual"));
    });
}

TFRM_Password::~TFRM_Password() = default;

void TFRM_Password::Edit_PasswordChange() {
    ui->BTN_OK->setEnabled(expected_.matches(ui->Edit_Password->text()));
}

bool ShowPasswordDialog(const ExtendedMenusPassword& expected, QWidget* parent) {
    TFRM_Password dialog(expected, parent);
    return platform::ui::execModal(dialog) == platform::ui::mrOk;
}

} // namespace qvnw
