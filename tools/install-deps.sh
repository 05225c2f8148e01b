#!/bin/sh
# Installs the Debian packages a make target needs, and only those that are
# missing: `install-deps.sh build` for building and running the programs,
# `install-deps.sh test` for that and the tests; any further words are more
# packages. As root it runs apt-get itself; as any other user it says which
# line to run as root and stops, since it cannot install anything.
set -eu

# libacl and libattr: a save gives the new profile the old one's ACL and
# extended attributes.
build_packages="g++ cmake ninja-build pkg-config libncurses-dev libacl1-dev libattr1-dev"
# clang and its runtimes (libFuzzer among them) build the reader's fuzzer;
# mandoc and groff check the manual pages.
test_packages="libvterm-dev googletest libgtest-dev clang libclang-rt-dev mandoc groff-base strace"

packages=$build_packages
case "${1:-build}" in
  build) ;;
  test) packages="$packages $test_packages" ;;
  *) echo "usage: install-deps.sh build|test [package...]" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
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
  echo "Install them as root with:" >&2
  echo "  apt-get update && apt-get install -y$missing" >&2
  exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
