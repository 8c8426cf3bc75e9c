/*
 * Tests the About dialog and the version reader it uses. Each dialog is built from AboutInputs
 * (program file, mode, vessel name, database path, datalogger name), and the tests read its named
 * child widgets. Modes are given as numbers and turned into ProgramMode by programModeFromNumber,
 * so numbers past the named modes test the fallback text. Modal runs go through ScriptedResponder,
 * which answers in place of a user. The F1 tests read back the help contexts that RecordedHelp
 * collects.
 */
#include "app/QVNW_About.h"
#include "base/versioninfo/VersionInfo.h"
#include "tests/app/AppFormTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using qvnw::apptest::FileWithoutBlock;
using qvnw::apptest::programFile;
using qvnw::apptest::programFileVersion;

// If the child is missing, this returns a marker naming the label instead of dereferencing null. A
// missing widget then shows up as a failed comparison that carries the label's name.
QString labelText(const QDialog& form, const char* name) {
    const auto* label = form.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

// Builds the inputs for the test vessel. Only the file and the mode number vary between tests;
// mode 0 gives Normal mode.
qvnw::AboutInputs vesselInputs(const QString& file, int mode) {
    return {file, qvnw::programModeFromNumber(mode), "MV Nordkap", "/data/vessels/Nordkap/",
            "QVNDLog_RT6000.dll"};
}

// Checks the plain version reader on the program built beside the tests, with no dialog involved.
// Comments is expected to come back empty.
TEST(QVNVersionInfoTest, ProgramGivesItsProductNameAndFileVersion) {
    qvnw::TVersionInfo info;
    qvnw::GetVersionInfo(programFile(), info);
    EXPECT_EQ(info.ProductName, "Ventrix");
    EXPECT_EQ(info.FileVersion, programFileVersion());
    EXPECT_EQ(info.InternalName, "QVN");
    EXPECT_EQ(info.Comments, "");
}

TEST(AboutBoxTest, ShowsProgramVesselDatabaseAndDatalogger) {
    qvnw::TFRM_About about(vesselInputs(programFile(), 0));
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.objectName(), "FRM_About");
    EXPECT_EQ(labelText(about, "ProductName"), "Ventrix");
    EXPECT_EQ(labelText(about, "Version"), "Version " + programFileVersion() + " - Normal mode");
    EXPECT_EQ(labelText(about, "LBL_VesselName"), "Vessel name:");
    EXPECT_EQ(labelText(about, "VesselName"), "MV Nordkap");
    EXPECT_EQ(labelText(about, "LBL_DatabasePath"), "Database path:");
    EXPECT_EQ(labelText(about, "LBL_Datalogger"), "Datalogger:");
    EXPECT_EQ(labelText(about, "Datalogger"), "QVNDLog_RT6000.dll");
    const auto* path = about.findChild<QPlainTextEdit*>("DatabasePath");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->toPlainText(), "/data/vessels/Nordkap/");
    EXPECT_TRUE(path->isReadOnly());
    const auto* ok = about.findChild<QPushButton*>("BTN_OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_NE(about.findChild<QLabel*>("ProgramPicture"), nullptr);
}

// Without a version block, both the version number and the product name are empty. The version
// line keeps its fixed words around the empty number, hence the two spaces before the dash.
TEST(AboutBoxTest, FileWithoutBlockShowsEmptyVersionAndProduct) {
    FileWithoutBlock file;
    ASSERT_TRUE(file.isValid());
    qvnw::TFRM_About about(vesselInputs(file.path(), 0));
    EXPECT_EQ(labelText(about, "Version"), "Version  - Normal mode");
    EXPECT_EQ(labelText(about, "ProductName"), "");
    // The rest does not depend on the block.
    EXPECT_EQ(labelText(about, "VesselName"), "MV Nordkap");
}

TEST(AboutBoxTest, EmptyInputsLeaveEmptyFields) {
    // Empty vessel, database and datalogger strings leave their widgets empty. The mode still
    // decides the version line's suffix.
    qvnw::TFRM_About about(qvnw::AboutInputs{programFile(), qvnw::ProgramMode::Browse, {}, {}, {}});
    EXPECT_EQ(labelText(about, "Version"), "Version " + programFileVersion() + " - Browse mode");
    EXPECT_EQ(labelText(about, "VesselName"), "");
    EXPECT_EQ(labelText(about, "Datalogger"), "");
    EXPECT_EQ(about.findChild<QPlainTextEdit*>("DatabasePath")->toPlainText(), "");
}

// One row per mode number: the suffix of the version line and the database alias that mode uses.
struct ModeCase {
    int mode;
    const char* versionSuffix;
    const char* alias;
};

class AboutModeTest : public testing::TestWithParam<ModeCase> {};

// Checks each mode twice. The dialog shows the real file version, while aboutVersionText is given
// a made-up version, so the suffix is tested apart from the file.
TEST_P(AboutModeTest, VersionLineNamesTheModeAndPathComesFromItsAlias) {
    const ModeCase& c = GetParam();
    qvnw::TFRM_About about(vesselInputs(programFile(), c.mode));
    EXPECT_EQ(labelText(about, "Version"), "Version " + programFileVersion() + " - " + c.versionSuffix);
    EXPECT_EQ(qvnw::aboutVersionText("9.8.7.6", qvnw::programModeFromNumber(c.mode)),
              QString("Version 9.8.7.6 - ") + c.versionSuffix);
    EXPECT_EQ(qvnw::aboutDatabaseAlias(qvnw::programModeFromNumber(c.mode)), c.alias);
}

// Modes 2 and 4, the two office modes, are the only ones using the QVNMaster alias. Modes 6 and 7
// lie past the named modes and both fall back to "Unknown mode".
INSTANTIATE_TEST_SUITE_P(
    Modes, AboutModeTest,
    testing::Values(ModeCase{0, "Normal mode", "QVN"}, ModeCase{1, "Browse mode", "QVN"},
                    ModeCase{2, "Office mode", "QVNMaster"}, ModeCase{3, "Pro mode", "QVN"},
                    ModeCase{4, "Office mode (pro)", "QVNMaster"}, ModeCase{5, "Browse mode (pro)", "QVN"},
                    ModeCase{6, "Unknown mode", "QVN"}, ModeCase{7, "Unknown mode", "QVN"}),
    [](const testing::TestParamInfo<ModeCase>& info) { return "Mode" + std::to_string(info.param.mode); });

// The script presses OK itself and then returns mrNone. The mrOk from showAboutBox therefore comes
// from the dialog's own result. The one recorded prompt carries the caption and the form's class
// name.
TEST(AboutBoxTest, OpensModallyThroughTheSeamAndOkClosesIt) {
    ventrix::test::ScriptedResponder script;
    QString shownVersion;
    script.expectModal("FRM_About", [&](QDialog& form) {
        shownVersion = labelText(form, "Version");
        QTest::mouseClick(form.findChild<QPushButton*>("BTN_OK"), Qt::LeftButton);
        return platform::ui::mrNone; // the form's own result after OK
    });
    EXPECT_EQ(qvnw::showAboutBox(vesselInputs(programFile(), 7)), platform::ui::mrOk);
    EXPECT_EQ(shownVersion, "Version " + programFileVersion() + " - Unknown mode");
    ASSERT_EQ(script.prompts().size(), 1u);
    EXPECT_EQ(script.prompts()[0].caption, "About");
    EXPECT_EQ(script.prompts()[0].text, "TFRM_About");
}

// Rejecting the dialog, as closing it does, maps to mrCancel.
TEST(AboutBoxTest, ClosingWithoutOkIsCancel) {
    ventrix::test::ScriptedResponder script;
    script.expectModal("FRM_About", [](QDialog& form) {
        form.reject();
        return platform::ui::mrNone;
    });
    EXPECT_EQ(qvnw::showAboutBox(vesselInputs(programFile(), 0)), platform::ui::mrCancel);
}

// F1 on the dialog passes its HelpContext constant to the help handler exactly once.
TEST(AboutBoxTest, F1AsksForHelpContext50) {
    qvnw::apptest::RecordedHelp help;
    qvnw::TFRM_About about(vesselInputs(programFile(), 0));
    QTest::keyClick(&about, Qt::Key_F1);
    EXPECT_EQ(qvnw::apptest::RecordedHelp::contexts(), std::vector<int>{50});
    EXPECT_EQ(qvnw::TFRM_About::HelpContext, 50);
}

// With no help handler, F1 must neither show nor close the dialog. EXPECT rather than ASSERT lets
// the restore below always run, so later tests get the old handler back.
TEST(AboutBoxTest, F1WithoutHelpLayerDoesNothing) {
    const platform::ui::HelpHandler previous = platform::ui::helpHandler();
    platform::ui::setHelpHandler(nullptr);
    {
        qvnw::TFRM_About about(vesselInputs(programFile(), 0));
        QTest::keyClick(&about, Qt::Key_F1);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), 0);
    }
    platform::ui::setHelpHandler(previous);
}

} // namespace
