#!/usr/bin/env bash
# The test command: installs what is missing, builds the plain build (build/)
# and runs every test; builds the instrumented build (build-asan/, clang with
# AddressSanitizer, LeakSanitizer, UBSan and fuzzing coverage) and runs the
# whole suite again there; then runs each fuzz target of that same build for
# $FUZZ_SECONDS (default 10) from its seed corpus; then builds the game to
# WebAssembly (build-web/) and runs its browser tests in headless Chromium.
# Any failure or sanitizer report fails the run. Each stage says how long it
# took; a new stage is one more line in the list below.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

plain_tests() { (cd build && ctest -j "$jobs" --output-on-failure --timeout 600); }

stages=(
  "setup:scripts/setup.sh"
  "build:scripts/build.sh"
  "tests:plain_tests"
  "sanitizers:scripts/sanitize.sh"
  "fuzz:scripts/fuzz.sh ${FUZZ_SECONDS:-10}"
  "web:scripts/web.sh --test"
)

start=$SECONDS
for stage in "${stages[@]}"; do
  name=${stage%%:*}
  began=$SECONDS
  echo "== test: $name"
  if ! ${stage#*:}; then
    echo "== test: $name FAILED after $((SECONDS - began)) s" >&2
    exit 1
  fi
  echo "== test: $name done in $((SECONDS - began)) s"
done
echo "== test: every stage passed in $((SECONDS - start)) s"
