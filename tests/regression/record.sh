#!/usr/bin/env bash
# Records the runs of this folder anew with the current build: status, stdout,
# out/ and gone of every run, or only of the projects and runs named.
#   tests/regression/record.sh [PROJECT | PROJECT/RUN ...]     e.g. demo-E kinds-V/t8
# Only for a change whose issue says that output bytes change (README.md).
# BUILD names the build folder (default: build).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/${BUILD:-build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target tilmak regression_test
"$build/tests/regression_test" --record --gtest_brief=1 "$@"
# What the recording changed, for the commit that goes with the issue.
git -C "$root" status --short -- tests/regression
