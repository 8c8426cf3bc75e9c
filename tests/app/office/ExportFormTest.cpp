// The export form shows its model: choosing a transfer fixes the included files and enables Export. The
// help buttons of the export and import forms show their screens' help.

#include "app/office/QVNW_ExportData.h"
#include "app/office/QVNW_ImportData.h"
#include "platform/ui/Responder.h"
#include "tests/app/VesselTestEnv.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Adds nothing to VesselEnv; each test calls create() itself.
class ExportFormTest : public qvnw::apptest::VesselEnv {};

TEST_F(ExportFormTest, TransferFixesTheIncludedFiles) {
    create();
    TFRM_ExportData form(dm());
    auto* exportButton = form.findChild<QPushButton*>("BTN_Export");
    auto* include = form.findChild<QGroupBox*>("Group_IncludeFiles");
    auto* errorLog = form.findChild<QCheckBox*>("CHK_ErrorLog");
    auto* reset = form.findChild<QPushButton*>("BTN_LastExportDateReset");
    ASSERT_TRUE(exportButton && include && errorLog && reset);
    // Export stays disabled until a type is chosen; the reset button stays disabled while the date
    // label reads "(Never)".
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(reset->isEnabled()); // "(Never)"
    EXPECT_TRUE(form.findChild<QLabel*>("LBL_LastIncrementalDate")->text().endsWith("(Never)"));

    form.findChild<QRadioButton*>("RB_Transfer")->click();
    EXPECT_TRUE(exportButton->isEnabled());
    // Choosing Transfer disables the include group, clears the error log box and checks the data
    // files box.
    EXPECT_FALSE(include->isEnabled());
    EXPECT_FALSE(errorLog->isChecked());
    EXPECT_TRUE(form.findChild<QCheckBox*>("CHK_DataFiles")->isChecked());

    form.findChild<QRadioButton*>("RB_Backup")->click();
    EXPECT_TRUE(include->isEnabled());
    errorLog->setChecked(true);
    // The form writes the chosen type into its model, so the last click, Backup, is what the model
    // holds.
    EXPECT_EQ(form.model().type(), qvnw::office::ExportType::Backup);
}

int& shownHelp() {
    // The handler lambda captures nothing, so it records into this function-local static; the
    // static holds -1 until a handler call stores a context.
    static int context = -1;
    return context;
}

TEST_F(ExportFormTest, HelpButtonsShowTheScreensHelp) {
    create();
    dm().DataFolder = dataDir();
    // The previous handler is saved and restored at the end so later tests get the handler they
    // expect; failing EXPECTs do not end the test early, so the restore always runs.
    const platform::ui::HelpHandler previous = platform::ui::helpHandler();
    platform::ui::setHelpHandler([](int context) { shownHelp() = context; });
    {
        // Each form lives in its own block, so it is destroyed before the next one is built.
        TFRM_ExportData exportForm(dm());
        exportForm.findChild<QPushButton*>("BTN_Help")->click();
        EXPECT_EQ(shownHelp(), TFRM_ExportData::HelpContext);
    }
    {
        TFRM_ImportData importForm(dm(), QStringLiteral("Sea Star"));
        importForm.findChild<QPushButton*>("BTN_Help")->click();
        EXPECT_EQ(shownHelp(), TFRM_ImportData::HelpContext);
    }
    platform::ui::setHelpHandler(previous);
}

} // namespace
