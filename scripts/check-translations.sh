#!/usr/bin/env bash
# Fails when a user-visible text has no Russian translation, or when a .ts
# file is out of date with the sources.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$root/scripts/update-translations.sh" "$tmp"
bad=0
for ts in "$tmp"/*.ts; do
  n=$(grep -c 'type="unfinished"' "$ts" || true)
  if [ "$n" != 0 ]; then
    echo "$(basename "$ts"): $n untranslated text(s):"
    grep -B3 'type="unfinished"' "$ts" | grep '<source>' | head -20
    bad=1
  fi
done
exit $bad
