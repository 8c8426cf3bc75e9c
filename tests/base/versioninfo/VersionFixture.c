/* A library that only carries the version block the build gives it. */
int versionFixtureAnswer(void) { return 42; }
