#!/usr/bin/env bash
# Real-window benchmark: cached-songs answer to first painted table.
# Usage: scripts/bench-first-paint.sh [SONGS [RUNS]]   (needs a built app)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$here/tests/e2e/node_modules" ] || (cd "$here/tests/e2e" && npm ci --no-audit --no-fund --silent)
export BREVANTA_BINARY=${BREVANTA_BINARY:-$here/build/src/app/brevanta}
export LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
export BREVANTA_GITLAB=${BREVANTA_GITLAB:-http://127.0.0.1:1}
if [ "$(id -u)" = 0 ]; then export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi
exec xvfb-run -a -s "-screen 0 1600x1000x24 -ac" dbus-run-session -- node "$here/bench/first_paint.mjs" "$@"
