#!/usr/bin/env bash
# Builds the game and every test with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (scripts/build-asan.sh, which
# also builds the fuzz targets there) and runs the whole test suite.
# Fails on any failing test and on any sanitizer report, including one made
# by a program a test runs (reports are written to build-asan/sanitizer/).
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ASAN_BUILD_DIR:-build-asan}
jobs=${JOBS:-$(nproc)}
ASAN_BUILD_DIR=$build scripts/build-asan.sh
logs="$PWD/$build/sanitizer"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"
status=0
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 900 "$@") || status=$?
if compgen -G "$logs/*" >/dev/null; then
  echo "sanitize: sanitizer reports:" >&2
  for f in "$logs"/*; do
    echo "== $f" >&2
    head -60 "$f" >&2
  done
  status=1
fi
[ $status -eq 0 ] && echo "sanitize: every test passed under ASan, LSan and UBSan with no report"
exit $status
