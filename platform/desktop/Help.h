#pragma once
// Help: the system names a help file ("QVNG2_RT6000.chm", "qvn_help.chm"); we ship each as an HTML file of
// the same base name in the program folder's "help" folder and open it in the desktop browser.

#include "platform/rtl/Exception.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace platform::os {

// The browser could not be started for an existing help file.
class HelpError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Callers show this text followed by helpFilePath() when openHelp() returns false.
inline const QString helpFileNotFoundText = QStringLiteral("The help file could not be found: ");

// The HTML file for a help file name: the existing file (letter case ignored) or, when there is none, where
// it is expected: ProgramFolder + "help/" + base name + ".html".
QString helpFilePath(const QString& helpFileName);

// Whether the HTML file for helpFileName exists.
bool helpFileExists(const QString& helpFileName);

// Opens the help file in the desktop browser at anchor (none when empty). False, showing nothing, when the
// file is missing; raises HelpError when the browser cannot be started.
bool openHelp(const QString& helpFileName, const QString& anchor = {});

// Opens a URL; returns false when it could not. The default is QDesktopServices::openUrl.
using UrlOpener = std::function<bool(const QUrl&)>;

// Replaces the URL opener for its lifetime (tests capture the URL instead of starting a browser).
class HelpOpenerOverride {
public:
    explicit HelpOpenerOverride(UrlOpener opener);
    ~HelpOpenerOverride();
    HelpOpenerOverride(const HelpOpenerOverride&) = delete;
    HelpOpenerOverride& operator=(const HelpOpenerOverride&) = delete;

private:
    UrlOpener previous_;
};

} // namespace platform::os
