#!/usr/bin/env bash
# Builds the whole suite in Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan (or $ASAN_BUILD_DIR) and runs
# it (soak tests left out) with leak detection. Any sanitizer report fails
# the test it comes from. The benchmarks, which no test runs, are not built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${ASAN_BUILD_DIR:-$root/build-asan}
"$root/scripts/setup-debian.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DM730_ASAN=ON -DM730_BENCHMARKS=OFF
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE soak
