/*
 * Keeps one help window per process behind a self-clearing pointer and moves it only through its
 * HelpNavigation. Every move (showLocation, the Back and Forward buttons, a clicked link) first
 * changes the navigation, then calls present, which copies the navigation's current location into
 * the browser, the button states and the title. The browser never opens links itself;
 * anchorClicked hands each link to follow. showHelpInViewer makes the viewer on demand, replaces
 * it when a URL belongs to another folder, and deletes it when the application quits.
 */
#include "platform/desktop/HelpViewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::os {

namespace {

// The QPointer turns null when the viewer is deleted, by closing or at quit, so the next
// showHelpInViewer makes a new one.
QPointer<HelpViewer>& theViewer() {
    static QPointer<HelpViewer> viewer;
    return viewer;
}

} // namespace

HelpViewer::HelpViewer(const QString& helpFolder, QWidget* parent)
    : QWidget(parent), navigation_(helpFolder) {
    setObjectName(QStringLiteral("FRM_HelpViewer"));
    setWindowTitle(QStringLiteral("Help"));
    // Closing deletes the window; theViewer's pointer then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("BTN_Back"));
    back_->setText(QStringLiteral("Back"));
    forward_ = new QToolButton(this);
    forward_->setObjectName(QStringLiteral("BTN_Forward"));
    forward_->setText(QStringLiteral("Forward"));
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addStretch(1);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("TB_HelpPage"));
    // Every link goes through the navigation, which keeps the viewer inside its folder.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);
    connect(back_, &QToolButton::clicked, this, &HelpViewer::back);
    connect(forward_, &QToolButton::clicked, this, &HelpViewer::forward);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // follow resolves the link against the current page; a link that leaves the folder leaves
        // the page and history as they are.
        if (navigation_.follow(link.toString()))
            present();
    });
    const QFontMetrics fm = fontMetrics();
    // The size is given in characters of the widget's font, about 90 wide and 40 lines high, so it
    // scales with the font.
    resize(fm.averageCharWidth() * 90, fm.height() * 40);
    // No location is set yet, so this only disables both buttons and returns before setSource.
    present();
}

bool HelpViewer::showLocation(const QUrl& url) {
    // A refused URL returns before show, so a new viewer stays hidden.
    if (!navigation_.go(url))
        return false;
    present();
    show();
    // show alone does not restore a minimized window.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    return true;
}

void HelpViewer::back() {
    if (navigation_.back())
        present();
}

void HelpViewer::forward() {
    if (navigation_.forward())
        present();
}

void HelpViewer::present() {
    back_->setEnabled(navigation_.canGoBack());
    forward_->setEnabled(navigation_.canGoForward());
    const QUrl location = navigation_.current();
    if (location.isEmpty())
        return;
    browser_->setSource(location);
    // The page's own title names what it covers.
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
}

HelpViewer* helpViewer() {
    return theViewer();
}

HelpViewer* showHelpInViewer(const QUrl& url) {
    QPointer<HelpViewer>& viewer = theViewer();
    // The folder of the page the URL names becomes the help folder.
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    // The navigation keeps its folder canonical, so the comparison needs a canonical path too; a
    // page from another folder gets a new viewer.
    if (viewer && viewer->navigation().folder() != QFileInfo(folder).canonicalFilePath())
        delete viewer.data();
    if (!viewer) {
        viewer = new HelpViewer(folder);
        // A window of its own that no other window owns: it goes when the program ends.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, viewer, &QObject::deleteLater);
    }
    if (!viewer->showLocation(url))
        return nullptr;
    return viewer;
}

} // namespace platform::os
