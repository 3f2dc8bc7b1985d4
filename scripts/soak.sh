#!/usr/bin/env bash
# Builds the soak tests with ThreadSanitizer into ./build-tsan (or
# $TSAN_BUILD_DIR) and runs them: the tests labelled "soak", about a minute.
# M730_SOAK_SECONDS shortens or lengthens each soak (default 20, at most 50).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${TSAN_BUILD_DIR:-$root/build-tsan}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DM730_TSAN=ON
cmake --build "$build" -j"$(nproc)" --target test_m730_soak
ctest --test-dir "$build" --output-on-failure -L soak
