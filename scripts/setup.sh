#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its tools need.
# Safe to run again: apt-get skips what is already there.
# lld: the linker of both builds (much quicker than the default one).
# dpkg-dev: unpacking Debian's Bullet source, which scripts/bullet.sh
# compiles with its threads on (Debian's libbullet-dev has none).
# fonts-dejavu-core: the window's typeface, baked at several sizes with the
# Turkish letters (without it the interface falls back to a small bitmap font).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  dpkg-dev libsqlite3-dev libcurl4-openssl-dev
  libspng-dev libturbojpeg0-dev libcpp-httplib-dev
  nlohmann-json3-dev libglm-dev libfmt-dev libcli11-dev
  libsdl2-dev libimgui-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm lld
  xvfb xauth
  fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
