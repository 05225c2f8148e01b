#!/bin/sh
# Installs the Debian packages that make targets need, and only those that
# are missing, all in one go: `install-deps.sh build test` for building and
# testing, and so on, each word a group below. The Makefile names every
# group that the targets it was asked for need, before anything is built,
# so that a user who is not root is sent to root once, with one line that
# names every package.
set -eu

# Building and running the programs; libacl and libattr: a save gives the
# new profile the old one's ACL and extended attributes.
build_packages="g++ cmake ninja-build pkg-config libncurses-dev libacl1-dev libattr1-dev"
# The tests: clang and its runtimes (libFuzzer among them) build the fuzzers;
# mandoc and groff check the manual pages; strace drives the crash and kill
# walks; dpkg-dev (dpkg-shlibdeps) and lintian make and check the package;
# ansible-core runs ov5pro's example playbook.
test_packages="libvterm-dev googletest libgtest-dev clang libclang-rt-dev mandoc groff-base strace
  dpkg-dev lintian ansible-core"
# The Debian package: dpkg-shlibdeps works out its library dependencies,
# lintian checks it.
package_packages="dpkg-dev lintian"
# The benchmark's peers, and the counters it reads.
bench_packages="whiptail dialog valgrind linux-perf"
format_packages="clang-format"

groups="build test package bench format"
[ $# -gt 0 ] || set -- build
for word in "$@"; do
  case " $groups " in
    *" $word "*) ;;
    *) echo "usage: install-deps.sh [build|test|package|bench|format]..." >&2; exit 2 ;;
  esac
done
# The packages in the groups' order, whatever the order asked.
packages=""
for group in $groups; do
  for word in "$@"; do
    [ "$word" = "$group" ] && eval "packages=\"\$packages \$${group}_packages\"" && break
  done
done

missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

# Root's own path and the line given to everyone else are the same commands.
install="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "ov5setup needs Debian packages that are not installed; run this as root:" >&2
  echo "  apt-get update && $install" >&2
  exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -q -y --no-install-recommends $missing
