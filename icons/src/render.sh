#!/usr/bin/env bash
# Renders every icons/src/<name>.svg to icons/<name>.png (48x48, transparent)
# and rewrites icons/icons.qrc. Drawn at four times the size and scaled down
# so edges are smooth with ImageMagick's own SVG renderer.
set -euo pipefail
src="$(cd "$(dirname "$0")" && pwd)"
out="$(dirname "$src")"
qrc="$out/icons.qrc"
{
  echo '<!DOCTYPE RCC><RCC version="1.0">'
  echo '<qresource prefix="/icons">'
  for svg in "$src"/*.svg; do
    name=$(basename "$svg" .svg)
    convert -background none -density 384 "$svg" -resize 48x48 -depth 8 \
      -define png:exclude-chunks=date,time "PNG32:$out/$name.png"
    echo "  <file>$name.png</file>"
  done
  echo '</qresource>'
  echo '</RCC>'
} > "$qrc"
