#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and starts the application on the
# simulated modules (or on the bench named by M730SIM_BENCH).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh"
bin=${BUILD_DIR:-$root/build}/bin
cd "$bin"
export PATH="$bin:$PATH"
exec ./m730studio "$@"
