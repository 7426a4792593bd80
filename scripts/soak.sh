#!/usr/bin/env bash
# The soak run: the headless autopilot plays career jobs with no job limit for
# GAME_SECONDS of game time at time scale 1 (default 36000, ten game hours),
# once in the plain build, watching memory, and once in the sanitizer build
# (build-asan/), watching for any ASan, LeakSanitizer or UBSan report.
# Passes when both runs end normally, resident memory at the end of the plain
# run is within 10 % of what it was after the first game hour, and the money,
# completed jobs and fuel the runs printed are what the store file holds.
# Usage: scripts/soak.sh [GAME_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-36000}
jobs=${JOBS:-$(nproc)}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# Only the program is needed from each build.
build_program() {
  local dir=$1
  shift
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
  cmake --build "$dir" --target truckgame -j "$jobs" >/dev/null
}
build_program build
scripts/build-asan.sh --target truckgame >/dev/null
work=$(mktemp -d /tmp/truck-soak.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "soak: $*" >&2
  failed=1
}

# Checks a finished run's summary against a fresh read of its store file.
check_store() {
  local program=$1 data=$2 log=$3
  local summary listed money jobs stored printed_money printed_jobs printed_fuel delivered
  summary=$(grep 'Summary: ' "$log" | tail -1)
  listed=$("$program" --data-dir "$data" store)
  money=$(sed -n 's/^totalMoney = //p' <<<"$listed")
  jobs=$(sed -n 's/^complatedLevel = //p' <<<"$listed")
  stored=$(sed -n 's/^Fuel = //p' <<<"$listed")
  printed_money=$(sed -n 's/.*Total Money: \$\([0-9-]*\),.*/\1/p' <<<"$summary")
  printed_jobs=$(sed -n 's/.*completed jobs \([0-9]*\),.*/\1/p' <<<"$summary")
  delivered=$(sed -n 's/.*Summary: \([0-9]*\) jobs delivered.*/\1/p' <<<"$summary")
  printed_fuel=$(sed -n 's/.*stored fuel \([^,]*\),.*/\1/p' <<<"$summary")
  [ -n "$stored" ] && stored=$(awk -v f="$stored" 'BEGIN { printf "%.1f", f }') || stored=none
  [ "$money" = "$printed_money" ] || fail "$log: store holds totalMoney $money, the run printed $printed_money"
  [ "$jobs" = "$printed_jobs" ] && [ "$jobs" = "$delivered" ] ||
    fail "$log: store holds complatedLevel $jobs, the run printed $printed_jobs completed and $delivered delivered"
  [ "$stored" = "$printed_fuel" ] || fail "$log: store holds fuel $stored, the run printed $printed_fuel"
  echo "soak: store after the run: totalMoney $money, complatedLevel $jobs, Fuel $stored (as printed)"
}

echo "soak: $seconds game seconds in build/ (memory)"
plain_log="$work/plain.txt"
start=$(date +%s)
build/truckgame --data-dir "$work/plain" autopilot --jobs 0 --max-seconds "$seconds" --memory --refuel \
  >"$plain_log" 2>&1 || fail "the plain run ended with status $? (log below)"
echo "soak: plain run took $(($(date +%s) - start)) s of wall time"
grep -E 'Summary: |Memory: ' "$plain_log"
first=$(sed -n 's/.*Memory: resident \([0-9]*\) kB after 1 game hours.*/\1/p' "$plain_log")
last=$(sed -n 's/.*Memory: resident \([0-9]*\) kB at the end.*/\1/p' "$plain_log")
if [ -n "$first" ] && [ -n "$last" ]; then
  awk -v a="$first" -v b="$last" 'BEGIN {
    d = (b - a) * 100.0 / a
    printf "soak: resident memory %d kB after the first game hour, %d kB at the end (%+.1f %%)\n", a, b, d
    exit (d > 10 || d < -10) }' || fail "resident memory moved by more than 10 %"
elif [ "$seconds" -ge 3600 ]; then
  fail "the plain run printed no memory figures"
else
  echo "soak: shorter than a game hour: no memory comparison"
fi
check_store build/truckgame "$work/plain" "$plain_log"

echo "soak: $seconds game seconds in build-asan/ (sanitizer reports)"
reports="$work/reports"
mkdir -p "$reports"
asan_log="$work/asan.txt"
start=$(date +%s)
ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:log_path=$reports/asan" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
  build-asan/truckgame --data-dir "$work/asan" autopilot --jobs 0 --max-seconds "$seconds" --refuel \
  >"$asan_log" 2>&1 || fail "the sanitizer run ended with status $?"
echo "soak: sanitizer run took $(($(date +%s) - start)) s of wall time"
grep 'Summary: ' "$asan_log" || true
if compgen -G "$reports/*" >/dev/null; then
  for f in "$reports"/*; do
    echo "== $f" >&2
    head -60 "$f" >&2
  done
  fail "sanitizer reports (above)"
else
  echo "soak: no ASan, LeakSanitizer or UBSan report"
fi
check_store build-asan/truckgame "$work/asan" "$asan_log"
# Same seed, same frames: both builds must have played the same game.
cmp -s <(grep 'state hash' "$plain_log") <(grep 'state hash' "$asan_log") ||
  fail "the two builds ended in different states"

if [ $failed -ne 0 ]; then
  echo "soak: FAILED; the plain run's last lines:" >&2
  tail -20 "$plain_log" >&2
  exit 1
fi
echo "soak: passed"
