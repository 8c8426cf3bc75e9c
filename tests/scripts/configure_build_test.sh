#!/usr/bin/env bash
# Checks scripts/configure-build, which run.sh, test.sh and bench.sh configure build/ with, on a small
# project: a tree copied or moved with its build folder configures in the new place (cmake alone stops
# there), and a build folder that is another tree's own, reached through a link, is refused and left as it
# was.
# Usage: configure_build_test.sh VENTRIX_SOURCE_DIR
set -uo pipefail

source_dir=$1
script=$source_dir/scripts/configure-build
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "$0")/checks.sh"

home_of() {
    sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/build/CMakeCache.txt"
}

mkdir -p "$work/tree"
cat >"$work/tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(copied NONE)
CMAKE
tree=$(cd "$work/tree" && pwd -P)

if ! (cd "$tree" && "$script") >"$work/first.log" 2>&1; then
    cat "$work/first.log"
    fail "a fresh tree does not configure"
fi
[ "$(home_of "$tree")" = "$tree" ] || fail "the first configuration names $(home_of "$tree"), not $tree"
(cd "$tree" && "$script") >"$work/again.log" 2>&1 || fail "configuring the same tree again fails"
grep -q "configuring it afresh" "$work/again.log" && fail "the tree's own build folder was configured afresh"

# A copy with its build folder, then a moved tree.
cp -a "$tree" "$work/copy"
copy=$(cd "$work/copy" && pwd -P)
if ! (cd "$copy" && "$script") >"$work/copy.log" 2>&1; then
    cat "$work/copy.log"
    fail "the copied tree does not configure"
fi
[ "$(home_of "$copy")" = "$copy" ] || fail "the copy's build folder names $(home_of "$copy"), not $copy"
[ "$(home_of "$tree")" = "$tree" ] || fail "configuring the copy changed the original's build folder"
mv "$copy" "$work/moved"
moved=$(cd "$work/moved" && pwd -P)
if ! (cd "$moved" && "$script") >"$work/moved.log" 2>&1; then
    cat "$work/moved.log"
    fail "the moved tree does not configure"
fi
[ "$(home_of "$moved")" = "$moved" ] || fail "the moved tree's build folder names $(home_of "$moved")"

# A tree whose build folder is a link to the original's: refused, with the reason, and nothing removed.
mkdir -p "$work/linked"
cp "$tree/CMakeLists.txt" "$work/linked/"
ln -s "$tree/build" "$work/linked/build"
if (cd "$work/linked" && "$script") >"$work/linked.log" 2>&1; then
    fail "a build folder linked to another tree's was configured for this one"
fi
grep -q "is the build folder of $tree" "$work/linked.log" || fail "the refusal does not say why: $(cat "$work/linked.log")"
[ "$(home_of "$tree")" = "$tree" ] || fail "the linked tree changed the original's build folder"
[ -d "$tree/build/CMakeFiles" ] || fail "the linked tree removed the original's CMakeFiles"

# The three scripts of the README configure through it, not with cmake directly.
for user in run.sh test.sh bench.sh; do
    grep -q '^[^#]*\./scripts/configure-build' "$source_dir/$user" || fail "$user does not configure with scripts/configure-build"
    grep -q '^[^#]*cmake -S' "$source_dir/$user" && fail "$user configures with cmake directly"
done

finish
