#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app. Extra arguments go to
# brevanta; without any, the app starts on its demo library (--demo) until a
# library folder is configured.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$here/build" brevanta
app="$here/build/src/app/brevanta"
if [ "$#" -eq 0 ]; then
  # The app's own reading of settings.json: missing, unreadable or with no
  # library folder all answer an empty list.
  settings=$("$app" --invoke get_settings 2>/dev/null || true)
  if [[ "$settings" != *'"libraryPaths":["'* ]]; then
    echo "No library folder is configured yet: starting with a generated demo library (brevanta --demo)."
    echo "Its settings are thrown away at exit. To set up your own library, start $app"
    echo "and add your song folders under Settings; this script then opens them instead."
    exec "$app" --demo
  fi
fi
exec "$app" "$@"
