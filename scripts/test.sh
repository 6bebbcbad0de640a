#!/usr/bin/env bash
# The whole test suite: installs the packages, then
#  1. builds and runs every test (build-test);
#  2. again with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan);
#  3. fuzzes the document reader, the data stage and the trajectory stage for
#     a bounded time (build-fuzz);
#  4. cross-builds for Windows, runs the Windows tests under Wine and compares
#     the Windows program's outputs with the Linux build's (build-win; the
#     drawing stack is cached outside the work tree).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j"$jobs"
(cd build-test && ctest --output-on-failure -j"$jobs")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DWELL_SANITIZE=ON
cmake --build build-asan -j"$jobs"
# Leak reports from the font libraries' process-wide caches are not ours.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure -j"$jobs")
unset ASAN_OPTIONS UBSAN_OPTIONS
bash scripts/fuzz.sh 60
bash scripts/windows/test_windows.sh "$(pwd)/build-test"
