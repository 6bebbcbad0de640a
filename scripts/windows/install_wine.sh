#!/usr/bin/env bash
# Installs Wine from Debian so the Windows builds can be run and tested on
# Linux. Debian puts the 64-bit loader in /usr/lib/wine, off the PATH;
# wine_run.sh finds it there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${Status}' wine64 2>/dev/null | grep -q 'ok installed'; then
  exit 0
fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends wine64
