#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds what the application needs to start
# (not the tests and benchmarks), and starts it on the simulated modules (or
# on the bench named by M730SIM_BENCH). Arguments go to the application.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-debian.sh"
BUILD_TARGETS=application "$root/scripts/build.sh"
bin=${BUILD_DIR:-$root/build}/bin
# The application finds its translations from the working directory, and the
# firmware loader on PATH.
cd "$bin"
export PATH="$bin:$PATH"
exec ./m730studio "$@"
