#!/usr/bin/env bash
# The Windows distributable: cross-builds the five programs with MinGW-w64 on
# the cached static drawing stack and packs them, with the font
# configuration, the example documents and README-Windows.txt, into
#   dist/well_structure-windows-x64.zip
#   bash scripts/build_windows.sh [build-dir]     (default build-win)
# The programs are linked statically; the script fails if one imports any DLL
# that is not part of Windows itself.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=${1:-build-win}
triple=x86_64-w64-mingw32
programs=(well_structure data_process print_inf location plot_well)

prefix=$(bash scripts/windows/build_deps.sh | tail -1)
# A build folder configured on another stack keeps that stack's library
# paths in its cache: start it afresh.
if [ -f "$build/CMakeCache.txt" ] &&
  grep -o 'mingw-stack-[0-9a-f]*' "$build/CMakeCache.txt" | grep -qvx "$(basename "$prefix")"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DWELL_WIN_DEPS="$prefix" >/dev/null
cmake --build "$build" -j"$(nproc)" --target well_structure data_process_exe print_inf_exe location_exe plot_well_exe

name=well_structure-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/examples"
for p in "${programs[@]}"; do
  "$triple-strip" -o "$stage/$name/$p.exe" "$build/$p.exe"
done
cp "$build/fonts.conf" "$stage/$name/fonts.conf"
cp examples/*.json "$stage/$name/examples/"
# Notepad reads it as UTF-8 with the mark, and wants CR LF.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' scripts/windows/README-Windows.txt; } >"$stage/$name/README-Windows.txt"

# Only DLLs that every Windows 10/11 has.
system='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|ole32|OLEAUT32|msvcrt|WS2_32|MSIMG32|SHLWAPI|IPHLPAPI|DNSAPI|bcrypt|CRYPT32|dwrite|USP10|WINMM|api-ms-win-[a-z0-9-]+)\.dll$'
for p in "${programs[@]}"; do
  dlls=$("$triple-objdump" -p "$stage/$name/$p.exe" | awk '/DLL Name:/ {print $3}' | sort -u)
  bad=$(grep -viE "$system" <<<"$dlls" || true)
  if [ -n "$bad" ]; then
    echo "build_windows.sh: $p.exe imports DLLs that are not part of Windows: $bad" >&2
    exit 1
  fi
  echo "$p.exe imports: $(echo $dlls)"
done

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$stage" && cmake -E tar cf "$repo/dist/$name.zip" --format=zip "$name")
echo "dist/$name.zip ($(stat -c %s "dist/$name.zip") bytes)"
