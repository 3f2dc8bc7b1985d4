#!/usr/bin/env bash
# Installs the simulated module API into PREFIX the way a package of the
# maker's module API lays its files out, so that the build with
# M730_MODULE_API=maker can be tried without the maker's files:
#   PREFIX/lib/lib<name>.so.<version>, lib<name>.so.<major> and lib<name>.so
#     for each of m730api, n730api and p730api (each one the whole stand-in)
#   PREFIX/include/m730api.h
# The copies keep the stand-in's own SONAME, so a program linked against all
# three loads one library at run time: one set of simulated modules, which
# the tests drive through the control API.
# Then configure with
#   -DM730_MODULE_API=maker -DM730_MAKER_LIB_DIR=PREFIX/lib -DM730_MAKER_INCLUDE_DIR=PREFIX/include
# The stand-in is built in ./build (or $BUILD_DIR) first.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix=$1
build=${BUILD_DIR:-$root/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
if grep -q '^M730_MODULE_API:[A-Z]*=maker$' "$build/CMakeCache.txt"; then
  echo "$0: $build is a build against the maker's module API; name a build of the simulated modules in BUILD_DIR" >&2
  exit 1
fi
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target m730api >/dev/null

# The real file behind the linker name carries the full version.
lib=$(readlink -f "$build/lib/libm730api.so")
version=${lib##*/libm730api.so.}
major=${version%%.*}
if [ -z "$version" ] || [ "$version" = "$lib" ]; then
  echo "$0: cannot tell the stand-in's version from $lib" >&2
  exit 1
fi

mkdir -p "$prefix/lib" "$prefix/include"
for name in m730api n730api p730api; do
  install -m 0755 "$lib" "$prefix/lib/lib$name.so.$version"
  ln -sfn "lib$name.so.$version" "$prefix/lib/lib$name.so.$major"
  ln -sfn "lib$name.so.$major" "$prefix/lib/lib$name.so"
done
install -m 0644 "$root/sim/m730api/m730api.h" "$prefix/include/m730api.h"
echo "Simulated module API installed under the maker's library names in $prefix"
