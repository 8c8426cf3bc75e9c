// "Printer set&up": the printer chosen is the one the run prints on, a cancelled dialog changes nothing,
// and without a printer a message says so instead of a dialog.

#include "app/options/PrinterSetup.h"
#include "platform/desktop/Printers.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace qvnw::apptest {
namespace {

class PrinterSetupTest : public ::testing::Test {
protected:
    void TearDown() override { platform::os::Printers::setCurrentPrinter(QString()); }

    // A dialog that records the printer it was opened on and answers with choice.
    PrinterDialog answering(std::optional<QString> choice) {
        return [this, choice](const QString& current, QWidget*) {
            shownOn << current;
            return choice;
        };
    }
    QStringList shownOn;
};

TEST_F(PrinterSetupTest, TheChosenPrinterIsWhereTheRunPrints) {
    platform::os::Printers::Override two({"Office", "Lab"});
    EXPECT_TRUE(runPrinterSetup(nullptr, answering(QStringLiteral("Lab"))));
    EXPECT_EQ(platform::os::Printers::currentPrinter(), "Lab");
    // Cancelled: the choice stays; the dialog opens on it.
    EXPECT_FALSE(runPrinterSetup(nullptr, answering(std::nullopt)));
    EXPECT_EQ(shownOn.value(1), "Lab");
    EXPECT_EQ(platform::os::Printers::currentPrinter(), "Lab");
}

TEST_F(PrinterSetupTest, AChosenPrinterThatWasRemovedGivesWayToTheDefault) {
    {
        platform::os::Printers::Override two({"Office", "Lab"});
        ASSERT_TRUE(runPrinterSetup(nullptr, answering(QStringLiteral("Lab"))));
    }
    platform::os::Printers::Override one({"Office"});
    EXPECT_NE(platform::os::Printers::currentPrinter(), "Lab");
}

TEST_F(PrinterSetupTest, NoPrinterSaysSoWithoutADialog) {
    platform::os::Printers::Override none({});
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("No printer is installed, so there is no printer to set up");
    EXPECT_FALSE(runPrinterSetup(nullptr, answering(QStringLiteral("Lab"))));
    EXPECT_TRUE(shownOn.isEmpty());
}

// The platform's own dialog goes through the dialog seam, so nothing waits for a person.
TEST_F(PrinterSetupTest, ThePlatformDialogIsAnsweredThroughTheSeam) {
    platform::os::Printers::Override two({"Office", "Lab"});
    platform::os::Printers::setCurrentPrinter("Office");
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("Printer setup", [](QDialog&) { return platform::ui::mrCancel; });
    EXPECT_FALSE(runPrinterSetup(nullptr));
    EXPECT_EQ(platform::os::Printers::currentPrinter(), "Office");
}

} // namespace
} // namespace qvnw::apptest
