// The office modes open on the ship selection; the vessel modes only show the main window.
#include "app/main/QVNW_Main.h"

#include <gtest/gtest.h>

namespace {

// Runs both modes, each on a fresh window. The callback counts its runs and records whether the
// window was already visible, so the ship selection is shown to run after show and only in office
// mode.
TEST(MainWindowStart, OfficeModesRunTheShipSelectionOnTheShownWindow) {
    for (const bool office : {false, true}) {
        qvnw::TFRM_QVNMain window;
        EXPECT_EQ(window.windowTitle(), "Ventrix");
        int selections = 0;
        bool shownFirst = false;
        window.setOfficeShipSelection([&](qvnw::TFRM_QVNMain& w) {
            ++selections;
            shownFirst = w.isVisible();
        });
        qvnw::ShowMainWindowForMode(window, office);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(selections, office ? 1 : 0) << "office mode " << office;
        EXPECT_EQ(shownFirst, office);
    }
}

// With no ship-selection callback set, office mode still shows the window and leaves it open.
TEST(MainWindowStart, WithoutAVesselListTheOfficeWindowStaysOpen) {
    qvnw::TFRM_QVNMain window;
    qvnw::ShowMainWindowForMode(window, true);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
