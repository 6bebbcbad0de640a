#!/usr/bin/env bash
# The whole test suite: installs the packages, then
#  1. builds and runs every test (build-test);
#  2. again with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan);
#  3. fuzzes the document reader, the data stage and the trajectory stage for
#     a bounded time (build-fuzz);
#  4. cross-builds for Windows, runs the Windows tests under Wine and compares
#     the Windows program's outputs with the Linux build's (build-win; the
#     drawing stack is cached outside the work tree).
# A test whose tool (Xvfb, Chromium, pdftoppm, Wine, ...) is missing fails
# here, naming the tool: the suite cannot pass by skipping.
#
#   bash scripts/test.sh            everything (.ci/run)
#   bash scripts/test.sh --quick    step 1 only, missing tools skip their tests
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
jobs="$(nproc)"
bash scripts/install_deps.sh
step() { echo "== $* ($(date +%H:%M:%S))"; }

step "Linux tests"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWELL_REQUIRE_DESKTOP=$((1 - quick)) >/dev/null
cmake --build build-test -j"$jobs"
if [ $quick -eq 1 ]; then
  (cd build-test && ctest --output-on-failure -j"$jobs")
  exit 0
fi
export WELL_REQUIRE_TOOLS=1
(cd build-test && ctest --output-on-failure -j"$jobs")

step "Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DWELL_SANITIZE=ON -DWELL_REQUIRE_DESKTOP=ON >/dev/null
cmake --build build-asan -j"$jobs"
# Leak reports from the font libraries' process-wide caches are not ours.
(cd build-asan && ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ctest --output-on-failure -j"$jobs")

step "fuzzing"
bash scripts/fuzz.sh 60

step "Windows build, its tests under Wine, the comparison with Linux"
bash scripts/windows/test_windows.sh "$(pwd)/build-test"
step "all tests passed"
