/*
 * Reads the version block of the QVN program built beside the test binary and checks its product,
 * company, file name, language, and a file version that is the project version with ".0" appended.
 */
#include "platform/os/VersionBlock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(QVNVersion, ProgramCarriesItsVersionBlock) {
    const auto info = platform::os::GetVersionInfo(QCoreApplication::applicationDirPath() + "/QVN");
    EXPECT_EQ(info.ProductName, "Ventrix");
    EXPECT_EQ(info.CompanyName, "Vesk");
    EXPECT_EQ(info.OriginalFilename, "QVN");
    EXPECT_EQ(info.FileVersion, QString(VENTRIX_PROJECT_VERSION) + ".0");
    EXPECT_EQ(info.Language, "English (United States)");
}
