#!/usr/bin/env bash
# Real-window tests: the built brevanta under Xvfb, driven by WebKitWebDriver.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here/tests/e2e"
[ -d node_modules ] || npm ci --no-audit --no-fund --silent
export BREVANTA_BINARY=${BREVANTA_BINARY:-$here/build/src/app/brevanta}
# No GPU under Xvfb (software GL); the bubblewrap sandbox cannot start as root in CI.
export LIBGL_ALWAYS_SOFTWARE=1
# The start-up icon refresh must not reach the internet from tests.
export BREVANTA_GITLAB=${BREVANTA_GITLAB:-http://127.0.0.1:1}
# No accessibility bus in tests.
export NO_AT_BRIDGE=1
if [ "$(id -u)" = 0 ]; then export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi
exec xvfb-run -a -s "-screen 0 1600x1000x24 -ac" dbus-run-session -- node run.mjs "$@"
