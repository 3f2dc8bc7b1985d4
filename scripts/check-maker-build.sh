#!/usr/bin/env bash
# Builds the application with M730_MODULE_API=maker against the simulated
# module API installed under the maker's library names in a temporary prefix,
# into ./build-maker (or $MAKER_BUILD_DIR), and runs the end-to-end test
# there: it lists the simulated bench's modules and acquires from each. Only
# what that needs is built. The stand-in itself comes from ./build (or
# $BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${MAKER_BUILD_DIR:-$root/build-maker}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$root/scripts/install-standin-as-maker-api.sh" "$prefix"
rm -rf "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DM730_MODULE_API=maker -DM730_MAKER_LIB_DIR="$prefix/lib" -DM730_MAKER_INCLUDE_DIR="$prefix/include"
cmake --build "$build" -j"$jobs" --target m730studio test_e2e_app

# The application takes its module API from the prefix and from nowhere else.
api=$(ldd "$build/bin/m730studio" | awk '/730api/ {print $1, $3}')
elsewhere=$(awk -v dir="$prefix/lib/" 'index($2, dir) != 1' <<<"$api")
if [ -z "$api" ] || [ -n "$elsewhere" ]; then
  echo "m730studio does not take its module API from $prefix/lib:" >&2
  echo "${api:-(none)}" >&2
  exit 1
fi
echo "m730studio links: $api"

ctest --test-dir "$build" --output-on-failure --no-tests=error -R '^test_e2e_app$'
