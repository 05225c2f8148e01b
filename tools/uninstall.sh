#!/bin/sh
# `make uninstall`: removes what `make install` put under PREFIX (inside
# DESTDIR when it is given). The files are those the build tree installs,
# listed by installing it afresh into a scratch directory: no manifest is
# trusted, as every install, a staged one too, writes the build tree's
# install_manifest.txt over the last one's. Directories stay, and so does a
# file that a Debian package owns (the .deb's own, with PREFIX=/usr).
#   uninstall.sh BUILD_TREE PREFIX; CMAKE names cmake when it is not on PATH
set -eu
[ $# -eq 2 ] || {
  echo "usage: uninstall.sh BUILD_TREE PREFIX" >&2
  exit 2
}
build=$1
prefix=$2
destdir=${DESTDIR:-}

stage=$(mktemp -d)
# The listing install leaves the manifest of the last real one as it was.
manifest="$build/install_manifest.txt"
saved=""
if [ -f "$manifest" ]; then
  saved="$stage/manifest"
  cp -p "$manifest" "$saved"
fi
restore() {
  if [ -n "$saved" ]; then cp -p "$saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$stage"
}
trap restore EXIT
DESTDIR="$stage/root" "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

(cd "$stage/root" && find . ! -type d) | sort | while IFS= read -r path; do
  path=${path#.}
  target=$destdir$path
  [ -e "$target" ] || [ -L "$target" ] || continue
  if [ -z "$destdir" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
    echo "Left $target: a Debian package owns it (apt-get remove ov5setup)"
    continue
  fi
  rm -f "$target"
  echo "Removed $target"
done
