#!/usr/bin/env bash
# Installs the Debian packages named that are not installed yet, with apt-get: as root
# directly (a fresh machine may have no sudo), otherwise through sudo. Leading arguments
# that begin with "-" are options for apt-get install (--no-install-recommends).
set -euo pipefail
options=()
while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do
  options+=("$1")
  shift
done
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  # Through env, so sudo (which clears the environment) passes the setting on.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "${missing[@]}"
fi
