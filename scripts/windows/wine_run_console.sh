#!/usr/bin/env bash
# Runs a Windows program under Wine where it can open console windows: Wine
# draws a new console through its X11 driver, and without an X server the
# console takes no text. The run gets an Xvfb of its own and a Wine prefix
# of its own (a Wine session keeps the display of its first program, so one
# session at a time, ended before its Xvfb is):
#   scripts/windows/wine_run_console.sh program.exe [args...]
. "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if ! command -v Xvfb >/dev/null; then
  echo "wine_run_console.sh: Xvfb is missing (Debian package xvfb)" >&2
  exit 127
fi
wineserver=
for c in "${WELL_WINE:+$(dirname "${WELL_WINE:-.}")/wineserver}" /usr/lib/wine/wineserver \
         "$(command -v wineserver || true)"; do
  if [ -n "$c" ] && [ -x "$c" ]; then wineserver=$c; break; fi
done
if [ -z "$wineserver" ]; then
  echo "wine_run_console.sh: Wine is not installed (scripts/windows/install_wine.sh)" >&2
  exit 127
fi

cache=${WELL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/well_structure}
export WELL_WINEPREFIX=${WELL_WINEPREFIX:-$cache/wineprefix-console}
mkdir -p "$(dirname "$WELL_WINEPREFIX")"
exec 8>"$WELL_WINEPREFIX.session.lock"
flock 8

work=$(mktemp -d "${TMPDIR:-/tmp}/well-console.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb names its display once it accepts clients.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  if grep -q '^[0-9]' "$work/display" 2>/dev/null; then break; fi
  if ! kill -0 "$xvfb" 2>/dev/null; then break; fi
  sleep 0.1
done
display=$(head -1 "$work/display" 2>/dev/null || true)
if [ -z "$display" ]; then
  echo "wine_run_console.sh: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi

status=0
WELL_WINE_DISPLAY=":$display" "$here/wine_run.sh" "$@" || status=$?
# The session ends before its display does.
WINEPREFIX=$WELL_WINEPREFIX "$wineserver" -w || true
exit "$status"
