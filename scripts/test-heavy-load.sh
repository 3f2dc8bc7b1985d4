#!/usr/bin/env bash
# Runs the sanitizer suite (soak tests left out) under a defined heavy load,
# a number of times (default 10): beside each run a second full build of
# the project, from scratch and without compiler cache, with as many jobs as
# the machine has cores, started again whenever it ends. Prints each run's
# result and the pass count; fails unless every run passed.
#
#   scripts/test-heavy-load.sh [runs]
#
# The sanitizer build is ./build-asan (or $ASAN_BUILD_DIR), built first; the
# load builds go to a temporary folder; each run's output is kept in
# $HEAVY_LOAD_LOGS (default: a temporary folder, named at the end).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${ASAN_BUILD_DIR:-$root/build-asan}
runs=${1:-10}
jobs=$(nproc)
logs=${HEAVY_LOAD_LOGS:-$(mktemp -d "${TMPDIR:-/tmp}/heavy-load-logs.XXXXXX")}
mkdir -p "$logs"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/heavy-load-build.XXXXXX")

load_pid=
stop_load() {
  if [ -n "$load_pid" ]; then
    kill -TERM -- "-$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
    load_pid=
  fi
}
cleanup() {
  stop_load
  rm -rf "$scratch"
}
trap cleanup EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DM730_ASAN=ON -DM730_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

passed=0
for ((i = 1; i <= runs; ++i)); do
  # The load runs in a process group of its own, so that it ends whole.
  setsid bash -c '
    while :; do
      rm -rf "$1/load"
      CCACHE_DISABLE=1 cmake -S "$2" -B "$1/load" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null 2>&1 || true
      CCACHE_DISABLE=1 cmake --build "$1/load" -j"$3" >/dev/null 2>&1 || true
    done' load "$scratch" "$root" "$jobs" &
  load_pid=$!
  start=$(date +%s)
  if ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE soak >"$logs/run-$i.log" 2>&1; then
    result=passed
    passed=$((passed + 1))
  else
    result=FAILED
  fi
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  stop_load
  echo "run $i: $result in $(($(date +%s) - start)) s, load average $load ($logs/run-$i.log)"
done

echo "heavy load: $passed of $runs runs passed (logs in $logs)"
[ "$passed" -eq "$runs" ]
