# Sourced by every script of the project: failures that say where they
# happened, and the one way packages get installed.
#   . "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
# shellcheck shell=bash

set -Eeuo pipefail

# A script never stops silently: name the script, the line and the command.
well_on_error() {
  local status=$1 line=$2 command=$3
  echo "$(basename "$0"): line $line: '$command' failed with exit status $status" >&2
}
trap 'well_on_error $? $LINENO "$BASH_COMMAND"' ERR

# The packages of the list that are not installed yet. dpkg-query exits 1
# when it does not know a package: that is an answer here, not a failure.
well_missing_packages() {
  local installed p
  installed=" $(dpkg-query -W -f='${Package}:${Status}\n' "$@" 2>/dev/null |
    awk -F: '/install ok installed/ {printf "%s ", $1}' || true)"
  for p in "$@"; do
    [[ $installed == *" $p "* ]] || echo "$p"
  done
}

# Installs the Debian packages of the list that are missing (as root, or
# through sudo), with apt-get update first. Progress goes to stderr, so a
# script whose stdout is its answer stays clean.
well_install_packages() {
  local missing sudo=""
  mapfile -t missing < <(well_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "$(basename "$0"): installing ${missing[*]} needs root or sudo" >&2
      return 1
    }
    sudo="sudo"
  fi
  echo "$(basename "$0"): installing ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
}
