#!/usr/bin/env bash
# Builds the pages with Vite and turns pages/dist into a C resource bundle.
# Usage: build-pages-resource.sh PAGES_DIR OUT_DIR
set -euo pipefail
pages=$1
out=$2
cd "$pages"
[ -d node_modules ] || npm ci --no-audit --no-fund
npm run build --silent
xml="$out/pages.gresource.xml"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<gresources><gresource prefix="/com/brevanta/app/pages">'
  (cd dist && find . -type f | sed 's|^\./||' | sort | while read -r f; do
    echo "  <file>$f</file>"
  done)
  echo '</gresource></gresources>'
} > "$xml"
glib-compile-resources --sourcedir dist --generate-source --c-name brevanta_pages \
  --target "$out/pages_resource.c" "$xml"
