#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, in a private Wine
# prefix, and exits with the program's status:
#   scripts/windows/wine_run.sh build-win/app.exe [args...]
# Installs nothing: see install_wine.sh. WELL_WINEPREFIX picks another
# prefix; WELL_WINE another Wine loader; WELL_WINE_DISPLAY an X display for
# the program's windows (none otherwise).
. "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
if [ $# -lt 1 ]; then
  echo "usage: $0 <program.exe> [args...]" >&2
  exit 2
fi

# Debian puts the 64-bit loader off the PATH.
wine=${WELL_WINE:-}
if [ -z "$wine" ]; then
  for c in /usr/lib/wine/wine64 $(dpkg -L wine64 2>/dev/null | grep '/wine64$' || true) \
           "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$c" ] && [ -x "$c" ] && [ ! -d "$c" ]; then wine=$c; break; fi
  done
fi
if [ -z "$wine" ]; then
  echo "wine_run.sh: Wine is not installed (scripts/windows/install_wine.sh)" >&2
  exit 127
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)

cache=${WELL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/well_structure}
export WINEPREFIX=${WELL_WINEPREFIX:-$cache/wineprefix}
# Wine's desktop takes its graphics driver from the first program of a
# session, and a session outlives its programs by a few seconds: programs
# with windows get a prefix (and so a session) of their own.
if [ -n "${WELL_WINE_DISPLAY:-}" ] && [ -z "${WELL_WINEPREFIX:-}" ]; then
  export WINEPREFIX=$cache/wineprefix-display
fi
export WINEDEBUG=-all
# UTF-8 so Chinese file names and text pass through; no Mono or Gecko
# install prompts; no display needed.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY
# A test that wants the program's windows on its own X server says which.
if [ -n "${WELL_WINE_DISPLAY:-}" ]; then export DISPLAY=$WELL_WINE_DISPLAY; fi

if [ ! -f "$WINEPREFIX/.well-wineboot-done" ]; then
  mkdir -p "$WINEPREFIX"
  # Parallel first runs (CTest -j) must not initialise the prefix twice.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.well-wineboot-done" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$wineserver" -w || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine_run.sh: could not create the Wine prefix $WINEPREFIX" >&2
      exit 1
    fi
    touch "$WINEPREFIX/.well-wineboot-done"
  fi
  flock -u 9
  exec 9>&-
fi

exec "$wine" "$@"
