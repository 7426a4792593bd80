#!/usr/bin/env bash
# Builds the libFuzzer targets in the instrumented build, build-asan/ (or
# $FUZZ_BUILD_DIR; see scripts/build-asan.sh), and runs each for SECONDS
# (default 300) from its committed seed corpus in fuzz/corpus/<target>/.
# Inputs it finds are kept in build-asan/corpus/<target>/ for the next run; a
# crash, leak or hang stops the script with the input saved as
# build-asan/crashes/<target>-*. Usage: scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do
    f=${f#fuzz/}
    targets+=("${f%_fuzz.cpp}")
  done
fi
build=${FUZZ_BUILD_DIR:-build-asan}
ASAN_BUILD_DIR=$build scripts/build-asan.sh --target fuzz

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build/crashes"
failed=0
for t in "${targets[@]}"; do
  program="$build/fuzz/${t}_fuzz"
  if [ ! -x "$program" ]; then
    echo "fuzz: no target $t" >&2
    failed=1
    continue
  fi
  work="$build/corpus/$t"
  mkdir -p "$work"
  extra=()
  [ -f "fuzz/$t.dict" ] && extra+=(-dict="fuzz/$t.dict")
  log="$build/fuzz-$t.log"
  # The first folder takes what is found; the committed seeds stay as they are.
  if "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$t-" "${extra[@]}" "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
    echo "fuzz $t: ${done_line:-$runs runs}; $cov; peak RSS ${rss} MB; corpus $(ls "$work" | wc -l) found + $(ls "fuzz/corpus/$t" | wc -l) seeds"
  else
    failed=1
    echo "fuzz $t: FAILED (log $log)" >&2
    grep -E 'ERROR|SUMMARY|Test unit written|deadly signal|timeout' "$log" >&2 || tail -40 "$log" >&2
  fi
done
exit $failed
