#pragma once
// The password dialog of the extended menus, and the password it checks. The password is kept only as a
// salted SHA-256 hash of its upper-case text; the setting
//   ExtendedMenusPassword=sha256:<salt>:<hex of sha256(<salt> + PASSWORD IN CAPITALS)>
// in the [General] group of /etc/xdg/Vesk/Ventrix.conf (for example made with
//   printf '%s' 'mysaltNEWPASSWORD' | sha256sum)
// replaces the default "pelmot". Only that fixed file counts: neither the user's settings nor a folder of
// XDG_CONFIG_DIRS (which the user chooses) can replace it. Neither the text typed nor the hash is ever logged
// or shown.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class TFRM_Password;
}

namespace qvnw {

class ExtendedMenusPassword {
public:
    // The built-in password.
    ExtendedMenusPassword();
    // "sha256:<salt>:<64 hex digits>"; nullopt for anything else.
    static std::optional<ExtendedMenusPassword> parse(const QString& stored);
    // The setting of the system's file when there is one, else the built-in password. A file that is there
    // but cannot be read, or a setting that is not in the form above, is reported (without its value) and
    // accepts no password, so the administrator's mistake never opens the menus with the built-in one.
    static ExtendedMenusPassword configured();
    // The same with another system file (tests).
    static ExtendedMenusPassword configured(const QString& systemFile);
    // /etc/xdg/Vesk/Ventrix.conf, whatever the environment says.
    static QString systemSettingsFile();
    // The name of the system-wide setting.
    static QString settingName();

    // Letter case is ignored, as users have always typed it.
    bool matches(const QString& text) const;

private:
    ExtendedMenusPassword(QString salt, QByteArray hash) : salt_(std::move(salt)), hash_(std::move(hash)) {}
    static ExtendedMenusPassword refusingAll();

    QString salt_;
    QByteArray hash_; // raw 32 bytes; empty accepts nothing
};

class TFRM_Password : public QDialog {
    Q_OBJECT
public:
    explicit TFRM_Password(ExtendedMenusPassword expected, QWidget* parent = nullptr);
    ~TFRM_Password() override;

private:
    void Edit_PasswordChange();

    std::unique_ptr<Ui::TFRM_Password> ui;
    ExtendedMenusPassword expected_;
};

// Shows the password dialog modally; true when it was closed with OK (which only the right password
// enables). The dialog is freed in every case.
bool ShowPasswordDialog(const ExtendedMenusPassword& expected, QWidget* parent = nullptr);

} // namespace qvnw
