/*
 * Tests that Printers::printerNames gives the system printer list unless a scoped Override
 * supplies another, and that each nested override, when it ends, restores the list that came
 * before it.
 */
#include "platform/desktop/Printers.h"

#include <QPrinterInfo>
#include <gtest/gtest.h>

namespace platform::os {
namespace {

TEST(PrintersTest, SystemListWithoutOverride) {
    EXPECT_EQ(Printers::printerNames(), QPrinterInfo::availablePrinterNames());
}

TEST(PrintersTest, OverrideSuppliesListAndRestores) {
    const QStringList system = Printers::printerNames();
    {
        Printers::Override office({"Office Laser", "FAX:Front desk"});
        EXPECT_EQ(Printers::printerNames(), (QStringList{"Office Laser", "FAX:Front desk"}));
        {
            // An empty override still counts and shows no printers, rather than falling back to
            // the system list.
            Printers::Override none({});
            EXPECT_TRUE(Printers::printerNames().isEmpty()) << "an empty list is a list: no printers";
        }
        EXPECT_EQ(Printers::printerNames(), (QStringList{"Office Laser", "FAX:Front desk"}));
    }
    EXPECT_EQ(Printers::printerNames(), system);
}

} // namespace
} // namespace platform::os
