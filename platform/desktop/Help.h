#pragma once
// Help: the system names a help file ("QVNG2_RT6000.chm", "qvn_help.chm"); we ship each as an HTML file of
// the same base name in the program folder's "help" folder and open it in the desktop's web browser. Where
// no browser can show it (none installed, or it fails to start), the program's own viewer shows the page
// (HelpViewer.h).

#include <QString>
#include <QUrl>
#include <functional>

namespace platform::os {

// Callers show this text followed by helpFilePath() when openHelp() returns false.
inline const QString helpFileNotFoundText = QStringLiteral("The help file could not be found: ");

// The HTML file for a help file name: the existing file (letter case ignored) or, when there is none, where
// it is expected: ProgramFolder + "help/" + base name + ".html".
QString helpFilePath(const QString& helpFileName);

// Whether the HTML file for helpFileName exists.
bool helpFileExists(const QString& helpFileName);

// Opens the help file at anchor (none when empty): in the web browser, or in the program's own viewer when
// the browser cannot show it. False, showing nothing, when the file is missing.
bool openHelp(const QString& helpFileName, const QString& anchor = {});

// Hands a URL to the web browser; false when there is none to hand it to. The default starts the
// desktop's opener (xdg-open) and shows the page in the program's own viewer when there is no opener or
// the opener fails.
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
