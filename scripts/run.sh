#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app. Extra arguments go to brevanta.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$here/build" brevanta
exec "$here/build/src/app/brevanta" "$@"
