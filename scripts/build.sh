#!/usr/bin/env bash
# Configures and builds the game into build/ (or $BUILD_DIR) with every core
# (or $JOBS at a time), after Bullet (scripts/bullet.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bullet.sh
BUILD_DIR=${BUILD_DIR:-build}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" "$@"
else
  cmake -S . -B "$BUILD_DIR" "$@" >/dev/null
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
