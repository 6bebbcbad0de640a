#!/usr/bin/env bash
# Proves the Windows chain end to end: builds the static stack (or reuses the
# cached one), builds the smoke project natively and for Windows, draws the
# same text on both (the .exe under Wine), compares the PNGs, checks that the
# .exe imports only Windows system DLLs and runs a GoogleTest test under Wine
# through CTest.
#   scripts/windows/smoke/run_smoke.sh [work-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/well-smoke.XXXXXX")}
mkdir -p "$work"

prefix=$(bash "$repo/scripts/windows/build_deps.sh" | tail -1)
echo "prefix: $prefix"

cmake -S "$here" -B "$work/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/linux" -j 2 >/dev/null
cmake -S "$here" -B "$work/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DWELL_WIN_DEPS="$prefix" >/dev/null
cmake --build "$work/win" -j 2 >/dev/null
x86_64-w64-mingw32-strip "$work/win/smoke.exe"
echo "smoke.exe: $(stat -c %s "$work/win/smoke.exe") bytes stripped"

# Each family the project maps, natively and under Wine. The font
# configurations are given by absolute path: fontconfig reads a relative one
# from its own configuration folder.
for family in SimHei "Microsoft YaHei" SimSun "Times New Roman" "DejaVu Sans"; do
  f=${family// /_}
  "$work/linux/smoke" "$work/linux-$f.png" "$work/linux/fonts.conf" "$family"
  "$repo/scripts/windows/wine_run.sh" "$work/win/smoke.exe" "$work/windows-$f.png" \
    "$work/win/fonts.conf" "$family" >/dev/null
  if cmp -s "$work/linux-$f.png" "$work/windows-$f.png"; then
    echo "  PNGs byte-identical"
  else
    echo "  PNG files differ; comparing pixels"
    "$work/linux/png_compare" "$work/linux-$f.png" "$work/windows-$f.png"
    echo "  PNGs pixel-identical"
  fi
done

# Only DLLs every Windows has may be imported: the .exe must run on its own.
dlls=$(x86_64-w64-mingw32-objdump -p "$work/win/smoke.exe" | awk '/DLL Name:/ {print $3}')
echo "imports: $(echo $dlls)"
system='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|ole32|OLEAUT32|msvcrt|WS2_32|MSIMG32|SHLWAPI|IPHLPAPI|DNSAPI|bcrypt|CRYPT32|dwrite|USP10|WINMM|api-ms-win-.*)\.dll$'
bad=$(grep -viE "$system" <<<"$dlls" || true)
if [ -n "$bad" ]; then
  echo "non-system DLLs imported: $bad" >&2
  exit 1
fi

ctest --test-dir "$work/win" --output-on-failure
echo "smoke test passed ($work)"
