#!/usr/bin/env bash
# Installs Wine from Debian so the Windows builds can be run and tested on
# Linux. Debian puts the 64-bit loader in /usr/lib/wine, off the PATH;
# wine_run.sh finds it there.
. "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
well_install_packages wine64 unzip
