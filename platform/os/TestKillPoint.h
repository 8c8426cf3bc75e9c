#pragma once
// The crash tests' seam: a process that is told to through VENTRIX_TEST_KILL_AT_STEP=<n> ends itself with
// SIGKILL just before its n-th durable step (a write to a table file, a commit, a move of a file into a data
// folder), as a crash or a power loss would end it there. The count starts when the seam is armed, so a
// test can pick its points within one operation and hit the same point on every run.
//
// Only a process that nobody can drive honours it (the offscreen platform, like the other test seams); any
// other start leaves it disarmed, whatever the environment says.

namespace platform::os {

inline constexpr char kTestKillStepVariable[] = "VENTRIX_TEST_KILL_AT_STEP";

// Reads the variable and starts counting from 0. unattended: no display shows the process's windows. A
// value that is not a whole number above 0 disarms the seam.
void armTestKillPoint(bool unattended);
// One durable step is about to happen: counts it, and ends the process at the n-th. Does nothing unarmed.
void testKillPoint() noexcept;

} // namespace platform::os
