#!/bin/sh
# Installs the Debian packages the build and the tests need, and only those
# that are missing. As root it runs apt-get itself; as any other user it says
# which line to run and stops, since it cannot install anything.
set -eu

packages="g++ cmake ninja-build pkg-config libncurses-dev libvterm-dev googletest libgtest-dev"
[ $# -gt 0 ] && packages="$packages $*"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "ov5setup needs these Debian packages:$missing" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
