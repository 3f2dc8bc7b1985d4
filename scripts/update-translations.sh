#!/usr/bin/env bash
# Brings translations/<base>_ru.ts up to date with the sources (new texts
# appear as unfinished; fill them in with Linguist or by hand).
# With an argument, writes the updated copies into that folder instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/translation-sources.sh
out=${1:-translations}
mkdir -p "$out"
for base in $KV_TRANSLATION_BASES; do
  ts="$out/${base}_ru.ts"
  [ "$out" = translations ] || cp "translations/${base}_ru.ts" "$ts"
  # shellcheck disable=SC2046
  lupdate -silent -locations none -no-obsolete $(kv_translation_sources "$base") -ts "$ts"
done
