// The names the program gives itself. A desktop's window title is what the platform makes of a window's
// title: with an application display name set, it appends " — <display name>" to every title that does not
// end with it, and the main window read "Ventrix - MV Demo Vessel — Ventrix".

#include "app/main/QVNW_Main.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Qt's own formatting of a title for the desktop (exported by Qt Gui, declared in its platform headers).
class QPlatformWindow {
public:
    static QString formatWindowTitle(const QString& title, const QString& separator);
};

namespace {

TEST(ApplicationNames, TheMainWindowsTitleNamesTheProgramOnce) {
    qvnw::nameApplication();
    EXPECT_EQ(QCoreApplication::organizationName(), "Vesk");
    EXPECT_EQ(QCoreApplication::applicationName(), "Ventrix");
    // Boxes take their caption from here.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Ventrix");
    for (const QString& title : {QStringLiteral("Ventrix"), QStringLiteral("Ventrix - MV Demo Vessel")})
        EXPECT_EQ(QPlatformWindow::formatWindowTitle(title, QStringLiteral(" \u2014 ")), title);
}

} // namespace
