/*
 * Builds the fixture for the main-window view tests: a six-cylinder engine of type "L6" with one
 * stored data set under key 5, with the program folder pointed at a folder under the test root. A
 * test calls createWindow first, then openSet, then run for each view it wants. createWindow and
 * openSet both use window_, so neither works before the other has been called in that order.
 * TearDown destroys the window before it frees the data module and clears the program folder.
 */
#pragma once
// The main window with its tool window on a vessel of six cylinders whose data set 5 a test opens.

#include "app/main/QVNW_Main.h"
#include "app/views/QVNW_ToolBox.h"
#include "common/Corvel_DM.h"
#include "platform/os/Folders.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <gtest/gtest.h>

namespace qvnw::apptest {

using qvnw::MainAction;
using qvnw::TFRM_QVNMain;
using qvnw::TFRM_ToolBox;
using ventrix::test::ScriptedResponder;

class MainViewsTest : public qvnw::apptest::ViewsEnv {
protected:
    void SetUp() override {
        ViewsEnv::SetUp();
        corvel::freeDataModule();
        ASSERT_TRUE(QDir().mkpath(root_.filePath("program")));
        platform::os::setProgramFolder(root_.filePath("program"));
        addEngineType("L6", 6, false, {{"PmiRel", 0.5}, {"FlywheelTolrence", 1.0}});
        addEngine(1, "ME Port", "L6");
        QMap<int, Values> cylinders;
        // Cylinder 3's Pmi is 15.8 against a mean of 15.0: 0.8 above it, past the type's PmiRel of
        // 0.5. Pind runs 501 to 506 and PCylMax runs 141 to 146, so each cylinder can be told
        // apart in the grid and the charts.
        for (int c = 1; c <= 6; ++c)
            cylinders[c] = {
                {"Pind", 500.0 + c}, {"Pmi", 15.0 + (c == 3 ? 0.8 : 0.0)}, {"PCylMax", 140.0 + c}};
        addSet(5, {{"MeanPind", 3021.0}, {"MeanPmi", 15.0}, {"MeanRPM", 101.25}}, cylinders);
    }
    void TearDown() override {
        // The window goes first, and with it the tool window created with the window as its
        // parent, so nothing built on the data module outlives it.
        window_.reset();
        corvel::freeDataModule();
        platform::os::setProgramFolder({});
        ViewsEnv::TearDown();
    }

    // A window with its tool window after its creation steps (the help file is missing).
    TFRM_QVNMain& createWindow(ScriptedResponder& responder) {
        // The program folder holds no help file, so every creation shows this message once; it
        // must be scripted before the constructor runs.
        responder.expectMessage("The help file could not be found: ");
        window_ = std::make_unique<TFRM_QVNMain>(dm());
        window_->FormCreate();
        // toolBox_ is a raw pointer that the fixture never deletes; it stays valid only while
        // window_ lives, and window_.reset() in a test leaves it dangling until the next
        // createWindow.
        toolBox_ = new TFRM_ToolBox(window_.get());
        window_->setToolBox(toolBox_);
        window_->show();
        return *window_;
    }
    void openSet(int32_t key) {
        open(key);
        // Opening a set does not update the actions by itself; without this step the view actions
        // stay disabled and run would fail its assertion.
        window_->applyActionStates();
    }
    void run(MainAction a) {
        // Only an enabled action is triggered, as a user could; a test reaches a hidden or
        // disabled item through the window's trigger or execute methods instead.
        ASSERT_TRUE(window_->action(a)->isEnabled()) << qvnw::mainActionText(a).objectName;
        window_->action(a)->trigger();
    }
    QStringList errorMessages() {
        return sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog");
    }

    std::unique_ptr<TFRM_QVNMain> window_;
    TFRM_ToolBox* toolBox_ = nullptr;
};

} // namespace qvnw::apptest
