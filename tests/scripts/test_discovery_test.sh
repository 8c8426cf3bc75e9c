#!/usr/bin/env bash
# Checks that building a test program never runs it: a test program that cannot list its tests while the
# build runs (a busy machine, a slow start) must not fail the build. Its tests are listed when ctest
# runs, with every label ventrix_add_gtest gives them.
# Usage: test_discovery_test.sh VENTRIX_SOURCE_DIR
set -uo pipefail

source_dir=$1
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "$0")/checks.sh"

mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(discovery CXX)
enable_testing()
add_library(ventrix_test_support INTERFACE)
include("$source_dir/cmake/VentrixTesting.cmake")
ventrix_add_gtest(fake_tests LABELS unit gui SOURCES fake.cpp)
CMAKE
# A stand-in for a GoogleTest program: it lists two tests, each of which passes, unless
# FAKE_TESTS_CANNOT_LIST is set, as a program that cannot answer in time.
cat >"$work/project/fake.cpp" <<'CPP'
#include <cstdio>
#include <cstdlib>
#include <cstring>
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            if (std::getenv("FAKE_TESTS_CANNOT_LIST"))
                return 1;
            std::printf("Fake.\n  One\n  Two\n");
        }
    return 0;
}
CPP

if ! cmake -S "$work/project" -B "$work/build" -G Ninja >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    fail "the project does not configure"
elif ! FAKE_TESTS_CANNOT_LIST=1 cmake --build "$work/build" >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    fail "the build failed because the test program could not list its tests"
else
    for label in unit gui; do
        listed=$(cd "$work/build" && ctest -N -L "$label" 2>&1)
        grep -q "Fake.One" <<<"$listed" && grep -q "Fake.Two" <<<"$listed" ||
            fail "ctest -L $label does not list both tests: $listed"
    done
fi

finish
