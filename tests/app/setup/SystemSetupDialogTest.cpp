/*
 * Drives the TFRM_SystemSetup dialog against the fixture's tables and fake plug-ins. Tests find
 * widgets by object name and click or type into them, and they answer the dialog's message boxes,
 * input boxes and modal windows through a ScriptedResponder. Each test builds engine types and
 * engines with the SetupEnv helpers and opens the dialog with Services whose callback appends
 * engine numbers to recalculated_. The results are then checked in three ways: the widgets' state,
 * rows read back from the table files with sql, or the trace lines the fake plug-ins write.
 * TearDown frees the datalogger plug-in before the base fixture tears down.
 */
#include "SetupTestEnv.h"

#include "app/setup/FiringTabs.h"
#include "app/setup/QVNW_SystemSetup.h"
#include "platform/desktop/Printers.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace qvnw::setuptest {
namespace {

using platform::ui::mrNone;
using ventrix::test::ScriptedResponder;

class SystemSetupDialogTest : public SetupEnv {
protected:
    void TearDown() override {
        // The plug-in is freed here because useFakeDatalogger and the dialog's own close put one
        // into the process binding, and a later test must not start with it loaded.
        FreeDataloggerDLL(true);
        SetupEnv::TearDown();
    }
    // The fake datalogger as DataloggerType names it, loaded through the process's binding as the main
    // window loads it.
    void useFakeDatalogger(const QByteArray& script = {}) {
        // An empty script writes no file, so kScriptVariable stays unset, as SetUp left it.
        if (!script.isEmpty()) {
            const QString path = root_.filePath("script.txt");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(script);
            file.close();
            qputenv(ventrix::fakes::kScriptVariable, QFile::encodeName(path));
        }
        // DataloggerType is stored as well as loaded, because SetUp cleared it and the first test
        // checks that the dialog's close reloads what this field names.
        platform::db::editAndPost(dm().TBL_General, [&] {
            dm().TBL_General.FieldByName("DataloggerType").setAsString("QVNDLogFake.dll");
        });
        LoadDataloggerDLL("QVNDLogFake.dll", true);
        // Fatal check: the trace and reload tests below mean nothing if the fake did not load.
        ASSERT_TRUE(dataloggerInterface().isLoaded());
        // The trace is deleted after the load, so later reads of it hold only the calls made while
        // the dialog runs, not those of this load.
        QFile::remove(tracePath());
    }
    SystemSetupModel::Services recording() {
        // The first member records every recalculation the dialog asks for; the second member is
        // left empty.
        return {[this](int engineNo) { recalculated_ << engineNo; }, {}};
    }
    template <typename W> static W* child(QWidget& dialog, const char* name) {
        W* w = dialog.findChild<W*>(name);
        // EXPECT_NE is a non-fatal check, so a missing widget is reported by name and null is
        // still returned to the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool filterOf(int engineNo) {
        // Reads FilterActivated straight from Engines.DB, not from the open cursor. An engine with
        // no row gives an empty list, whose value(0) is an empty string, so it reads as false.
        return sql("Engines.DB",
                   QString("SELECT FilterActivated FROM Engines WHERE IDNumber = %1").arg(engineNo))
                   .value(0) == "1";
    }
    // Engines 1..3 of "Inline6" and engine 4 of "Other".
    void addTypeWithThreeEngines() {
        addType("Inline6", 6, "1-5-3-4-2-6");
        addType("Other", 4, "1-3-4-2");
        addEngine(1, "A", "Inline6");
        addEngine(2, "B", "Inline6");
        addEngine(3, "C", "Inline6");
        addEngine(4, "D", "Other");
        // The Inline6 row is left current in TBL_EngineTypes, so the dialog opens on that type,
        // and the filter switch concerns engines 1 to 3 but not D of "Other".
        ASSERT_TRUE(dm().TBL_EngineTypes.FindKey({"Inline6"}));
    }
    // Switches the filter box of the current type and leaves the "Filter" page.
    void switchFilterOn(TFRM_SystemSetup& dialog) {
        // The filter box sits on the engine types page, inside that page's own "Filter" tab.
        child<QTabWidget>(dialog, "PGC_Main")->setCurrentWidget(child<QWidget>(dialog, "TS_EngineTypes"));
        auto* typePages = child<QTabWidget>(dialog, "PGC_EngineType");
        typePages->setCurrentWidget(child<QWidget>(dialog, "TS_Filter"));
        auto* box = child<QCheckBox>(dialog, "CHK_FilterActivated");
        // A new type starts with the filter off, so checking the box is a real change that the
        // tests expect to be questioned.
        ASSERT_FALSE(box->isChecked());
        box->setChecked(true);
        typePages->setCurrentWidget(child<QWidget>(dialog, "TS_EngineData"));
    }

    // Engine numbers passed to the recalculation callback, in the order of the calls.
    QList<int> recalculated_;
};

// Cancel with nothing changed still frees and recreates the datalogger's data module, both with
// true, and the plug-in is loaded afterwards.
TEST_F(SystemSetupDialogTest, OpenAndCloseWithoutChangesReloadsTheDataloggerPlugIn) {
    useFakeDatalogger();
    ScriptedResponder responder;
    responder.expectModal("TFRM_SystemSetup", [](QDialog& dialog) {
        // The responder's callback presses Cancel itself, and the button decides how the dialog
        // ends.
        dialog.findChild<QPushButton*>("BTN_Cancel")->click();
        return mrNone;
    });
    {
        // The dialog lives in its own braces, so its destructor has run before the trace is read
        // below.
        TFRM_SystemSetup dialog(dm(), nullptr, recording());
        EXPECT_EQ(dialog.windowTitle(), "System setup");
        platform::ui::execModal(dialog);
    }
    // The free lines are joined before the create lines, so this checks one call of each but not
    // their order in the trace.
    QStringList modules = traceOf("Datalogger_FreeDatamodule") + traceOf("Datalogger_CreateDatamodule");
    EXPECT_EQ(modules, QStringList({"Datalogger_FreeDatamodule(true) -> done",
                                    "Datalogger_CreateDatamodule(true) -> done"}));
    EXPECT_TRUE(dataloggerInterface().isLoaded());
}

// A Vee type with 5 cylinders gets 5 firing tabs. Clicking a tab asks the question and leaves no
// tab selected.
TEST_F(SystemSetupDialogTest, AVeeWithAnOddNumberOfCylindersIsQuestioned) {
    addType("Vee5", 5, "1-2-3-4-5", "Vee");
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    auto* tabs = child<FiringTabs>(dialog, "TAB_Firing");
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->currentIndex(), -1) << "no tab is selected after a rebuild";
    ScriptedResponder responder;
    responder.expectMessage(
        "Excuse me !\rA V-engine with an odd number of cylinders ?\rThink again my friend.");
    // The third QToolButton found under the tab widget is clicked with the mouse, as a user would.
    QTest::mouseClick(tabs->findChildren<QToolButton*>().at(2), Qt::LeftButton);
    EXPECT_EQ(tabs->currentIndex(), -1);
}

// Answering Ok recalculates engines 1, 2 and 3 of Inline6 and stores FilterActivated on each of
// them, while engine 4 of "Other" is not touched.
TEST_F(SystemSetupDialogTest, FilterSwitchedOnAsksAndRecalculatesEveryEngineOfTheType) {
    addTypeWithThreeEngines();
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    ScriptedResponder responder;
    responder.expectMessage(
        "All existing datasets for engines of this type must be recalculated -- continue?",
        platform::ui::mrOk);
    switchFilterOn(dialog);
    EXPECT_EQ(recalculated_, QList<int>({1, 2, 3}));
    EXPECT_TRUE(filterOf(1) && filterOf(2) && filterOf(3));
    EXPECT_FALSE(filterOf(4)) << "an engine of another type keeps its filter";
    EXPECT_TRUE(child<QCheckBox>(dialog, "CHK_FilterActivated")->isChecked());
}

TEST_F(SystemSetupDialogTest, FilterCancelledChangesNoEngine) {
    addTypeWithThreeEngines();
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    ScriptedResponder responder;
    // The same question is matched here by its fragment "must be recalculated", and Cancel is the
    // answer.
    responder.expectMessage("must be recalculated", platform::ui::mrCancel);
    switchFilterOn(dialog);
    EXPECT_TRUE(recalculated_.isEmpty());
    EXPECT_FALSE(filterOf(1) || filterOf(2) || filterOf(3));
    // After Cancel the box is unchecked again, so the page agrees with the unchanged engines.
    EXPECT_FALSE(child<QCheckBox>(dialog, "CHK_FilterActivated")->isChecked());
}

TEST_F(SystemSetupDialogTest, EnginesPageOffersTheChainsUpToTheFirstShortName) {
    addTypeWithThreeEngines();
    // The script gives the fake four names joined by ';'. The combo box lists only the names
    // before "X", so "Chain D" after it is not offered.
    useFakeDatalogger("Datalogger_GetDataloggerChainsData = Chain A;Chain B;X;Chain D\n");
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    child<QTabWidget>(dialog, "PGC_Main")->setCurrentWidget(child<QWidget>(dialog, "TS_Engines"));
    auto* chains = child<QComboBox>(dialog, "CMB_DataloggerChain");
    QStringList items;
    for (int i = 0; i < chains->count(); ++i)
        items << chains->itemText(i);
    EXPECT_EQ(items, QStringList({"Chain A", "Chain B"}));
}

// OK posts edits that were typed but never posted on two pages, the ship name and engine 1's mux
// number, and it asks no question.
TEST_F(SystemSetupDialogTest, OkPostsWhatIsPendingWithoutAsking) {
    addTypeWithThreeEngines();
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    auto* ship = child<QLineEdit>(dialog, "DBE_ShipName");
    ship->selectAll();
    QTest::keyClicks(ship, "MV Ventrix");
    child<QTabWidget>(dialog, "PGC_Main")->setCurrentWidget(child<QWidget>(dialog, "TS_Engines"));
    auto* mux = child<QLineEdit>(dialog, "DBE_DataloggerMuxNo");
    mux->selectAll();
    QTest::keyClicks(mux, "7");
    ScriptedResponder responder; // no question expected
    child<QPushButton>(dialog, "BTN_OK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(sql("General.DB", "SELECT ShipName FROM General"), QStringList({"MV Ventrix"}));
    EXPECT_EQ(sql("Engines.DB", "SELECT DataloggerMuxNo FROM Engines WHERE IDNumber = 1"),
              QStringList({"7"}));
}

// The stroke decides what the dialog sets by itself: a four-stroke engine is measured in "STA" mode and only
// a four-stroke one smooths its curve. What the dialog shows then is what OK stores.
struct StrokeCase {
    const char* name;
    // The stroke, CBoxMeasMode and CurveSmoothing that are stored on the type before the dialog
    // opens.
    int storedStroke;
    const char* storedMode;
    bool storedSmoothing;
    // The text of the CMB_Stroke item that the test chooses.
    const char* chosenStroke;
    // Expected values after OK, as text. Smoothing is "0" or "1", as the concatenating query
    // returns it.
    const char* expectedMode;
    const char* expectedSmoothing;
    // Lets gtest print a case by its name instead of dumping its bytes.
    friend void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }
};

class SystemSetupStrokeTest : public SystemSetupDialogTest,
                              public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(SystemSetupStrokeTest, WhatTheStrokeSetsIsStored) {
    const StrokeCase& c = GetParam();
    addType("Type", 6, "1-5-3-4-2-6", "In-Line", c.storedStroke);
    // Mode and smoothing are written after addType, which sets neither of them.
    platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
        dm().TBL_EngineTypes.FieldByName("CBoxMeasMode").setAsString(c.storedMode);
        dm().TBL_EngineTypes.FieldByName("CurveSmoothing").setAsBoolean(c.storedSmoothing);
    });
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    child<QTabWidget>(dialog, "PGC_Main")->setCurrentWidget(child<QWidget>(dialog, "TS_EngineTypes"));
    auto* stroke = child<QComboBox>(dialog, "CMB_Stroke");
    const int index = stroke->findText(c.chosenStroke);
    ASSERT_GE(index, 0);
    stroke->setCurrentIndex(index);
    // setCurrentIndex alone does not emit QComboBox::activated, which Qt emits only for user
    // interaction, so the test emits it to stand in for the user's pick.
    emit stroke->activated(index); // the user's choice
    ScriptedResponder responder;   // OK asks nothing
    child<QPushButton>(dialog, "BTN_OK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One type row read as "stroke mode smoothing". For example, the first case expects "4 STA 0".
    EXPECT_EQ(sql("EngineTypes.DB", "SELECT Stroke || ' ' || CBoxMeasMode || ' ' || CurveSmoothing FROM "
                                    "EngineTypes"),
              QStringList({QString("%1 %2 %3").arg(c.chosenStroke, c.expectedMode, c.expectedSmoothing)}));
}

// The three cases are: a 2-stroke in "DYN" chosen as 4 becomes "STA" without smoothing; a 4-stroke
// with smoothing chosen as 2 keeps "STA" but loses smoothing; a 4-stroke chosen as 4 keeps both.
// Test names come from the name field.
INSTANTIATE_TEST_SUITE_P(
    Stroke, SystemSetupStrokeTest,
    ::testing::Values(StrokeCase{"to_four_sets_sta", 2, "DYN", false, "4", "STA", "0"},
                      StrokeCase{"to_two_clears_smoothing", 4, "STA", true, "2", "STA", "0"},
                      StrokeCase{"four_keeps_smoothing", 4, "STA", true, "4", "STA", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+click opens the read-only offsets for editing after a warning. A line that is not a number
// then blocks leaving the Calibration tab, and once the text is valid, leaving the tab stores it
// and closes the editor.
TEST_F(SystemSetupDialogTest, HandEditedOffsetsThatAreNoNumbersKeepTheEditorOpen) {
    addTypeWithThreeEngines();
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    child<QTabWidget>(dialog, "PGC_Main")->setCurrentWidget(child<QWidget>(dialog, "TS_Engines"));
    auto* enginePages = child<QTabWidget>(dialog, "PGC_Engine");
    enginePages->setCurrentWidget(child<QWidget>(dialog, "TS_Calibration"));
    auto* offsets = child<QPlainTextEdit>(dialog, "MEM_TDCOffsets");
    ASSERT_TRUE(offsets->isReadOnly());
    ScriptedResponder responder;
    responder.expectMessage("This allows direct editing of the TDC offsets, so use with great care !");
    // The click goes to the viewport, because the text area of a QPlainTextEdit receives mouse
    // events there.
    QTest::mouseClick(offsets->viewport(), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_FALSE(offsets->isReadOnly());
    offsets->setPlainText("130.00\n250,00");

    responder.expectMessage("Line 2 of the TDC offsets, \"250,00\", is not a number");
    // An attempt to leave for the ISO tab; the check below shows the tab widget is put back on
    // Calibration.
    enginePages->setCurrentWidget(child<QWidget>(dialog, "TS_ISO"));
    EXPECT_EQ(enginePages->currentWidget()->objectName(), "TS_Calibration");
    EXPECT_FALSE(offsets->isReadOnly()) << "the editor stays open for the correction";

    offsets->setPlainText("130.00\n250.00");
    enginePages->setCurrentWidget(child<QWidget>(dialog, "TS_ISO"));
    EXPECT_EQ(enginePages->currentWidget()->objectName(), "TS_ISO");
    EXPECT_TRUE(offsets->isReadOnly());
    // Every stored line ends in \r\n, the last one included: the typed "130.00\n250.00" becomes
    // "130.00\r\n250.00\r\n".
    EXPECT_EQ(dm().TBL_Engines.FieldByName("TDCOffsets").AsString(), "130.00\r\n250.00\r\n");
}

// With no engine the configuration page is disabled. Adding one through the input box enables the
// page, while fuel measuring and shaft setup stay disabled for the new, unposted engine. OK then
// stores it as number 1.
TEST_F(SystemSetupDialogTest, TheFirstEngineCanBeFilledInWhileItIsNew) {
    addType("Inline6", 6, "1-5-3-4-2-6");
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    child<QTabWidget>(dialog, "PGC_Main")->setCurrentWidget(child<QWidget>(dialog, "TS_Engines"));
    EXPECT_FALSE(child<QWidget>(dialog, "TS_Configuration")->isEnabled()) << "no engine yet";
    ScriptedResponder responder;
    responder.expectInput("New engine name", QString("ME"));
    child<QPushButton>(dialog, "BTN_AddEngine")->click();
    EXPECT_TRUE(child<QWidget>(dialog, "TS_Configuration")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(dialog, "CHK_DoMeasureFuel")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dialog, "BTN_ShaftSetup")->isEnabled());
    child<QPushButton>(dialog, "BTN_OK")->click();
    EXPECT_EQ(engineRows(), QStringList({"1 ME"}));
}

TEST_F(SystemSetupDialogTest, PrintChecksForAPrinterThenPostsAndPreviews) {
    TFRM_SystemSetup dialog(dm(), nullptr, recording());
    auto* ship = child<QLineEdit>(dialog, "DBE_ShipName");
    ship->selectAll();
    QTest::keyClicks(ship, "MV Print");
    ScriptedResponder responder;
    {
        // This override is limited to these braces, so it is gone before the one-printer override
        // below is made.
        const platform::os::Printers::Override none(QStringList{});
        responder.expectMessage("No printers installed in Windows");
        child<QPushButton>(dialog, "BTN_Print")->click();
        // With no printer, nothing is posted: the stored ship name is still not the typed one.
        EXPECT_NE(sql("General.DB", "SELECT ShipName FROM General").value(0), "MV Print") << "nothing posted";
    }
    const platform::os::Printers::Override one(QStringList{"Office laser"});
    QString shipWhenShown;
    // The ship name is read inside the preview's modal callback, so it shows the database at the
    // moment the preview opens; mrCancel then closes the preview.
    responder.expectModal("FRM_ReportPreview", [&](QDialog&) {
        shipWhenShown = sql("General.DB", "SELECT ShipName FROM General").value(0);
        return platform::ui::mrCancel;
    });
    child<QPushButton>(dialog, "BTN_Print")->click();
    EXPECT_EQ(shipWhenShown, "MV Print") << "what was pending is posted before the report reads it";
}

} // namespace
} // namespace qvnw::setuptest
