#!/bin/sh
# Installs the Debian packages that make targets need, and only those that
# are missing, all in one go: `install-deps.sh build test` for building and
# testing, and so on, each word a group below. The Makefile names every
# group that the targets it was asked for need, before anything is built,
# so that a user who is not root is given one command, run with sudo or as
# root, that names every package.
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

# The command for everyone else, on standard error, within 80 columns: the
# command, then the packages four spaces in, each line but the last ending
# in a backslash, so that the lines pasted into a shell are one command.
print_command() {
  printf '  %s \\\n' "$1" >&2
  line="   "
  for p in $missing; do
    if [ "${#line}" -gt 3 ] && [ $((${#line} + 1 + ${#p} + 2)) -gt 80 ]; then
      printf '%s \\\n' "$line" >&2
      line="   "
    fi
    line="$line $p"
  done
  printf '%s\n' "$line" >&2
}

# Root's own path and the command given to everyone else are the same: with
# sudo, each of the two apt-get runs under it (a sudo before the whole line
# would take only the update).
if [ "$(id -u)" -ne 0 ]; then
  echo "ov5setup needs Debian packages that are not installed." >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "Run this:" >&2
    print_command "sudo apt-get update && sudo apt-get install -y --no-install-recommends"
  else
    echo "Run this as root:" >&2
    print_command "apt-get update && apt-get install -y --no-install-recommends"
  fi
  exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -q -y --no-install-recommends $missing
