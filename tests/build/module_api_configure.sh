#!/usr/bin/env bash
# Configures the project with M730_MODULE_API=maker against prefixes that
# lack parts of the maker's module API, and against one whose libraries do
# not offer the simulated modules' control API.
# Usage: module_api_configure.sh CMAKE C_COMPILER SOURCE_DIR SCRATCH_DIR
set -uo pipefail
cmake=$1 cc=$2 src=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
fails=0

fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}

# configure NAME ARGS...: configures into a build directory of its own; the
# output is left in $out, the exit status in $rc.
configure() {
  local name=$1
  shift
  out=$("$cmake" -S "$src" -B "$scratch/build/$name" -G "Unix Makefiles" -DM730_MODULE_API=maker "$@" 2>&1)
  rc=$?
}

expect_fail_naming() {
  local name=$1
  shift
  [ "$rc" != 0 ] || fail "$name: the configure succeeded"
  local want
  for want in "$@"; do
    grep -qF -- "$want" <<<"$out" || fail "$name: the message does not say \"$want\""
  done
}

expect_not_naming() {
  local name=$1
  shift
  local unwanted
  for unwanted in "$@"; do
    grep -qF -- "$unwanted" <<<"$out" && fail "$name: the message names \"$unwanted\""
  done
}

# A prefix laid out like a package of the maker's files, with stand-ins
# that are only files of the right names.
fake_prefix() {
  local p=$1
  shift
  mkdir -p "$p/lib" "$p/include"
  local f
  for f in "$@"; do
    mkdir -p "$(dirname "$p/$f")"
    : >"$p/$f"
  done
}

p=$scratch/prefix/empty
mkdir -p "$p"
configure empty -DM730_MAKER_LIB_DIR="$p/lib" -DM730_MAKER_INCLUDE_DIR="$p/include"
expect_fail_naming empty \
  "library libm730api (looked for in $p/lib)" \
  "library libn730api (looked for in $p/lib)" \
  "library libp730api (looked for in $p/lib)" \
  "header m730api.h (looked for in $p/include)"

p=$scratch/prefix/partial
fake_prefix "$p" lib/libm730api.so lib/libn730api.so include/m730api.h include/extra/n730.h
configure partial -DM730_MAKER_LIB_DIR="$p/lib" -DM730_MAKER_INCLUDE_DIR="$p/include" \
  "-DM730_MAKER_HEADERS=m730api.h;extra/n730.h;extra/p730.h"
expect_fail_naming partial \
  "library libp730api (looked for in $p/lib)" \
  "header extra/p730.h (looked for in $p/include)"
expect_not_naming partial libm730api libn730api "header m730api.h" "header extra/n730.h"

configure unset
expect_fail_naming unset "set M730_MAKER_LIB_DIR" "set M730_MAKER_INCLUDE_DIR"

configure misspelt -DM730_MODULE_API=Maker
expect_fail_naming misspelt 'M730_MODULE_API is "Maker"'

# Every part there, but not the stand-in: the application links these three
# libraries and nothing of the stand-in, and what needs the control API is
# left out and named.
p=$scratch/prefix/foreign
fake_prefix "$p" include/m730api.h
echo 'int foreign_api_version(void) { return 1; }' >"$scratch/foreign.c"
for lib in m730api n730api p730api; do
  "$cc" -shared -fPIC -Wl,-soname,lib$lib.so.1 -o "$p/lib/lib$lib.so" "$scratch/foreign.c" || fail "cannot build lib$lib"
done
configure foreign -DM730_MAKER_LIB_DIR="$p/lib" -DM730_MAKER_INCLUDE_DIR="$p/include"
if [ "$rc" != 0 ]; then
  fail "foreign: the configure failed:"
  echo "$out"
else
  left=$(grep -F 'Left out' <<<"$out")
  for t in test_e2e_app test_m730_device tst_m730api_conformance test_app_m730devplugin test_app_ipaddrconfig bench_datapath; do
    grep -qw -- "$t" <<<"$left" || fail "foreign: $t is not named as left out"
  done
  grep -qw test_m730_typeinfo <<<"$left" && fail "foreign: test_m730_typeinfo is left out"
  link=$(cat "$scratch/build/foreign/src/CMakeFiles/m730studio.dir/link.txt")
  for lib in m730api n730api p730api; do
    grep -qF " $p/lib/lib$lib.so " <<<"$link" || fail "foreign: the application does not link $p/lib/lib$lib.so"
    link=${link//" $p/lib/lib$lib.so "/ }
  done
  grep -qE '730api|m730sim' <<<"$link" && fail "foreign: the application links more of a module API: $link"
  grep -qF '#include <m730api.h>' "$scratch/build/foreign/lib/kvmeas/devs/m730/moduleapi/m730ModuleApi.h" ||
    fail "foreign: the module API header does not include the maker's header"
fi

[ "$fails" = 0 ] && echo "all configure checks passed"
exit $((fails != 0))
