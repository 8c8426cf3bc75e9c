// The German case must really change the separators, or the other tests prove nothing.

#include "tests/platform/rtl/LocaleFixture.h"

#include <cstdio>

namespace platform::rtl::test {
namespace {

class LocaleFixtureTest : public LocaleTest {};

// snprintf shows the C library's separator and QLocale shows Qt's, and under German both must be
// ",".
TEST_P(LocaleFixtureTest, SeparatorsFollowTheLocaleUnderTest) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    const bool german = std::string(GetParam()) != "C";
    EXPECT_STREQ(buffer, german ? "2,5" : "2.5");
    EXPECT_EQ(QLocale().decimalPoint(), german ? QStringLiteral(",") : QStringLiteral("."));
    EXPECT_EQ(QLocale().toString(2.5), german ? QStringLiteral("2,5") : QStringLiteral("2.5"));
}

RTL_UNDER_BOTH_LOCALES(LocaleFixtureTest);

// Leaving the guard's scope must restore both the C locale name and the Qt default that were in
// force before.
TEST(LocaleGuardTest, RestoresBothLocales) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const QLocale qtBefore;
    {
        LocaleGuard guard("de_DE.UTF-8");
        ASSERT_TRUE(guard.active());
        EXPECT_EQ(QLocale().language(), QLocale::German);
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_EQ(QLocale(), qtBefore);
}

} // namespace
} // namespace platform::rtl::test
