// The crash tests' seam: the n-th durable step ends the process with SIGKILL, counted from arming, and only
// in a process nobody can drive.

#include "platform/os/TestKillPoint.h"
#include "platform/os/Environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace platform::os {
namespace {

void steps(int n) {
    for (int i = 0; i < n; ++i)
        testKillPoint();
}

TEST(TestKillPointDeathTest, EndsTheProcessAtTheNthStepAfterArming) {
    const ScopedEnv at(kTestKillStepVariable, QStringLiteral("3"));
    EXPECT_EXIT(
        {
            armTestKillPoint(true);
            steps(2);
            std::fprintf(stderr, "two steps done\n");
            steps(1);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "two steps done");
    // Counting starts again when the seam is armed again.
    EXPECT_EXIT(
        {
            armTestKillPoint(true);
            steps(2);
            armTestKillPoint(true);
            steps(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TestKillPointDeathTest, AStartSomeoneDrivesOrAValueThatIsNoCountLeavesItDisarmed) {
    struct Case {
        std::optional<QString> value;
        bool unattended;
    };
    const Case cases[] = {{QStringLiteral("1"), false},
                          {QStringLiteral("0"), true},
                          {QStringLiteral("-2"), true},
                          {QStringLiteral("two"), true},
                          {std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("<unset>")).toStdString());
        const ScopedEnv at(kTestKillStepVariable, c.value);
        EXPECT_EXIT(
            {
                armTestKillPoint(c.unattended);
                steps(5);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace platform::os
