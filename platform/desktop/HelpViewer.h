#pragma once
// The program's own help viewer, for a machine where no web browser shows the help pages: a window with
// the page, Back and Forward, opened at the anchor the help call asks for. One viewer per process; it
// follows only links between the pages of its help folder (HelpNavigation.h).

#include "platform/desktop/HelpNavigation.h"

#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace platform::os {

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(const QString& helpFolder, QWidget* parent = nullptr);

    // Shows a page of the help folder at its anchor and brings the window to the front; false for a
    // location outside the folder, which changes nothing.
    bool showLocation(const QUrl& url);
    void back();
    void forward();

    HelpNavigation& navigation() { return navigation_; }
    QTextBrowser* browser() const { return browser_; }

private:
    void present();

    HelpNavigation navigation_;
    QTextBrowser* browser_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
};

// The process's viewer (made on first use, for the folder of url's page; gone when the application quits)
// showing url. None when url is no help page.
HelpViewer* showHelpInViewer(const QUrl& url);
// The viewer shown, if any.
HelpViewer* helpViewer();

} // namespace platform::os
