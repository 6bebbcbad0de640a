#!/usr/bin/env bash
# The Windows half of the test suite, after the Linux build's tests:
#  1. the Windows distributable and the Windows build of every test
#     (build-win; the static drawing stack comes from the cache);
#  2. the Windows tests under Wine;
#  3. the unzipped distributable, in a folder with Chinese characters and
#     spaces, against the Linux build on the same cases (compare_outputs.sh);
#  4. the diagram shown on screen by the Windows build under Wine, on an Xvfb.
#   scripts/windows/test_windows.sh <linux build dir>
. "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
linux_build=$(cd "$1" && pwd)
cd "$repo"
jobs=$(nproc)

bash scripts/windows/install_wine.sh
bash scripts/build_windows.sh build-win
cmake --build build-win -j"$jobs"
(cd build-win && ctest --output-on-failure -j"$jobs")

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/well-unzip.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
mkdir -p "$unpacked/井身 结构"
(cd "$unpacked/井身 结构" && unzip -q "$repo/dist/well_structure-windows-x64.zip")
bash scripts/windows/compare_outputs.sh "$linux_build" "$unpacked/井身 结构/well_structure-windows-x64"

# A skipped test passes in GoogleTest: require the pass itself.
log="$unpacked/window-test.txt"
WELL_WINDOWS_BUILD="$unpacked/井身 结构/well_structure-windows-x64" \
  "$linux_build/tests/display_test" --gtest_filter='PipelineWindow.WindowsBuild*' >"$log" 2>&1 || true
cat "$log"
if ! grep -q '^\[       OK \] PipelineWindow.WindowsBuildShowsTheDiagramUnderWine' "$log"; then
  echo "test_windows.sh: the diagram window of the Windows build did not pass under Wine (above)" >&2
  exit 1
fi
echo "Windows tests passed."
