#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the whole suite
# again under AddressSanitizer, LeakSanitizer and UBSan (build-asan/), and
# each fuzz target for $FUZZ_SECONDS (default 10) from its seed corpus
# (build-fuzz/); then the game built to WebAssembly and its browser tests in
# headless Chromium (build-web/). Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
(cd build && ctest -j "${JOBS:-$(nproc)}" --output-on-failure --timeout 600)
scripts/sanitize.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
scripts/web.sh --test
