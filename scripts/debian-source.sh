#!/usr/bin/env bash
# Unpacks Debian source packages into a folder, for the builds that compile
# a library from its source (the desktop's Bullet with threads, the browser
# build's libraries):
#   scripts/debian-source.sh DIR NAME=PACKAGE...
# Each package is unpacked once per version, into DIR/PACKAGE_VERSION, and
# DIR/NAME points at the version this machine's archive offers, so a newer
# package is fetched afresh while an unchanged one costs nothing. Adds a
# deb-src entry for the machine's own archive when there is none.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 DIR NAME=PACKAGE..." >&2
  exit 2
fi
dir=$1
shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# One fetch at a time into a folder (two builds may start together).
exec 9>"$dir/.lock"
flock 9

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if ! command -v dpkg-source >/dev/null; then
  echo "debian-source: dpkg-source is missing (the dpkg-dev package; scripts/setup.sh installs it)" >&2
  exit 1
fi

# Source packages come from the same archive as the machine's packages.
SRC_LIST=/etc/apt/sources.list.d/truckgame-src.sources
updated=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "debian-source: adding a deb-src entry ($SRC_LIST)"
  uris=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | cut -d' ' -f2-)
  suites=$(grep -h '^Suites:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | cut -d' ' -f2-)
  if [ -z "$uris" ]; then
    line=$(grep -h '^deb ' /etc/apt/sources.list | head -1)
    uris=$(echo "$line" | awk '{print $2}')
    suites=$(echo "$line" | awk '{print $3}')
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uris" "$suites" | $SUDO tee "$SRC_LIST" >/dev/null
  $SUDO apt-get update -qq
  updated=1
fi

# As root, apt's download user cannot write into the folder; say that it
# need not try.
options=()
[ "$(id -u)" -eq 0 ] && options=(-o APT::Sandbox::User=root)

for entry in "$@"; do
  name=${entry%%=*}
  pkg=${entry#*=}
  # The version on offer, from the name of its .dsc file in the local index.
  offered() { apt-get source --print-uris -qq "$pkg" 2>/dev/null | awk '{print $2}' | grep '\.dsc$' | head -1 || true; }
  dsc=$(offered)
  # A source entry whose index was never fetched: once, fetch it.
  if [ -z "$dsc" ] && [ $updated -eq 0 ] && [ ! -e "$dir/$name" ]; then
    $SUDO apt-get update -qq
    updated=1
    dsc=$(offered)
  fi
  if [ -z "$dsc" ]; then
    # Offline or no index: what was unpacked before still serves.
    if [ -e "$dir/$name" ]; then
      echo "debian-source: no index entry for $pkg; keeping $(readlink "$dir/$name" || echo "$name")" >&2
      continue
    fi
    echo "debian-source: the archive offers no source package $pkg (is apt's index current? apt-get update)" >&2
    exit 1
  fi
  versioned=${dsc%.dsc}
  if [ ! -d "$dir/$versioned" ]; then
    echo "debian-source: fetching $versioned"
    work=$dir/download-$versioned
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -qq "${options[@]}" "$pkg" >/dev/null)
    unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
    mv "$unpacked" "$dir/$versioned"
    rm -rf "$work"
  fi
  # A folder left by the layout before versions: the versioned one replaces it.
  [ -d "$dir/$name" ] && [ ! -L "$dir/$name" ] && rm -rf "${dir:?}/$name"
  ln -sfn "$versioned" "$dir/$name"
done
