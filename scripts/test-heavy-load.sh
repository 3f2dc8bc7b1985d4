#!/usr/bin/env bash
# Runs tests under a defined heavy load, a number of times (default 10), and
# prints each run's result, duration and load average, then the pass count;
# fails unless every run passed.
#
#   scripts/test-heavy-load.sh [runs]        the sanitizer suite (soak tests
#                                            left out) in ./build-asan
#   scripts/test-heavy-load.sh --ci [runs]   the whole of .ci/run, each time
#                                            on a fresh clone of this checkout
#
# The load beside each run: a second full build of the project, from scratch
# and without compiler cache, with as many jobs as the machine has cores,
# started again whenever it ends. With --ci the load build is of a second
# clone, and a busy loop per core runs beside it too, as on a machine that
# others use at the same time. A clone holds what is committed, not the work
# tree's changes.
#
# The sanitizer build is ./build-asan (or $ASAN_BUILD_DIR), built first; the
# clones and load builds go to a temporary folder; each run's output is kept
# in $HEAVY_LOAD_LOGS (default: a temporary folder, named at the end).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode=asan
if [ "${1:-}" = --ci ]; then
  mode=ci
  shift
fi
runs=${1:-10}
jobs=$(nproc)
logs=${HEAVY_LOAD_LOGS:-$(mktemp -d "${TMPDIR:-/tmp}/heavy-load-logs.XXXXXX")}
mkdir -p "$logs"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/heavy-load-build.XXXXXX")

load_pid=
sampler_pid=
stop_load() {
  for pid in $load_pid $sampler_pid; do
    kill -TERM -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  load_pid=
  sampler_pid=
}
cleanup() {
  stop_load
  rm -rf "$scratch"
}
trap cleanup EXIT

# $1: the source tree the load builds; $2: busy loops beside it (0 or 1).
start_load() {
  # The load runs in a process group of its own, so that it ends whole.
  setsid bash -c '
    if [ "$4" = 1 ]; then
      for ((c = 0; c < $3; ++c)); do
        (while :; do :; done) &
      done
    fi
    while :; do
      rm -rf "$1/load"
      CCACHE_DISABLE=1 cmake -S "$2" -B "$1/load" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null 2>&1 || true
      CCACHE_DISABLE=1 cmake --build "$1/load" -j"$3" >/dev/null 2>&1 || true
    done' load "$scratch" "$1" "$jobs" "$2" &
  load_pid=$!
  # The one-minute load average every 10 s, for the mean and peak of a run.
  : >"$scratch/loadavg"
  setsid bash -c 'while :; do cut -d" " -f1 /proc/loadavg >>"$1"; sleep 10; done' sampler "$scratch/loadavg" &
  sampler_pid=$!
}

load_summary() {
  awk 'NF { s += $1; n += 1; if ($1 > m) m = $1 }
       END { if (n) printf "mean %.1f, peak %.1f", s / n, m; else printf "not sampled" }' "$scratch/loadavg"
}

if [ "$mode" = asan ]; then
  build=${ASAN_BUILD_DIR:-$root/build-asan}
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DM730_ASAN=ON -DM730_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
else
  git clone --quiet --no-hardlinks "$root" "$scratch/load-src"
fi

passed=0
for ((i = 1; i <= runs; ++i)); do
  if [ "$mode" = asan ]; then
    start_load "$root" 0
    start=$(date +%s)
    if ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE soak >"$logs/run-$i.log" 2>&1; then
      result=passed
    else
      result=FAILED
    fi
  else
    rm -rf "$scratch/ci"
    git clone --quiet --no-hardlinks "$root" "$scratch/ci"
    start_load "$scratch/load-src" 1
    start=$(date +%s)
    if "$scratch/ci/.ci/run" >"$logs/run-$i.log" 2>&1; then
      result=passed
    else
      result=FAILED
    fi
  fi
  [ "$result" = passed ] && passed=$((passed + 1))
  duration=$(($(date +%s) - start))
  stop_load
  echo "run $i: $result in $duration s, load average $(load_summary) ($logs/run-$i.log)"
done
rm -rf "$scratch/ci"

echo "heavy load: $passed of $runs runs passed (logs in $logs)"
[ "$passed" -eq "$runs" ]
