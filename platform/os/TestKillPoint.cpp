/*
 * Counts durable steps in one atomic and raises SIGKILL when the count reaches the armed step.
 * Arming zeroes both the count and the target, so counting always restarts from zero.
 */
#include "platform/os/TestKillPoint.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <csignal>

namespace platform::os {

namespace {

std::atomic<long long> killAt{0}; // 0: disarmed
std::atomic<long long> steps{0};

} // namespace

void armTestKillPoint(bool unattended) {
    steps = 0;
    killAt = 0;
    if (!unattended)
        return;
    bool ok = false;
    const long long n = qEnvironmentVariable(kTestKillStepVariable).toLongLong(&ok);
    if (ok && n > 0)
        killAt = n;
}

void testKillPoint() noexcept {
    const long long at = killAt.load();
    // Steps are counted only while armed. With killAt at 3, the third call makes steps 3 and kills
    // the process.
    if (at > 0 && ++steps == at)
        std::raise(SIGKILL);
}

} // namespace platform::os
