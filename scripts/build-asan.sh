#!/usr/bin/env bash
# Configures and builds the instrumented build, build-asan/ (or $ASAN_BUILD_DIR):
# clang with AddressSanitizer, LeakSanitizer, UBSan and libFuzzer's coverage.
# The one build serves both the sanitizer run of the whole test suite
# (scripts/sanitize.sh) and the fuzz targets (scripts/fuzz.sh), so the sources
# are compiled twice in all (plain and instrumented), not three times. Line
# tables are all the sanitizers' stack traces need, and -O1 keeps the build
# quick. Bullet is not instrumented: it is the one library of scripts/bullet.sh
# that the plain build links too. Arguments go to `cmake --build` (e.g.
# --target fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bullet.sh
build=${ASAN_BUILD_DIR:-build-asan}
# A folder configured before with another compiler or without the fuzz
# coverage cannot be switched in place: it is configured afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^TRUCK_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "build-asan: $build was configured otherwise; configuring it afresh" >&2
  rm -rf "$build"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    -DTRUCK_SANITIZE=ON -DTRUCK_FUZZ=ON -DTRUCK_BENCH=OFF -DTRUCK_FRONTEND=OFF >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" "$@"
