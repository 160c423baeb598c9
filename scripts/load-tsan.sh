#!/usr/bin/env bash
# Builds the core and the tests with ThreadSanitizer and runs the load test
# (downloads, rescans, deletes, setlist saves and settings changes at once)
# for SECONDS (default 300) on a generated library of SONGS (default 20000).
# Usage: scripts/load-tsan.sh [SECONDS] [SONGS]
# The full output is kept in build-tsan/load-tsan.log.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
songs=${2:-20000}
build="$here/build-tsan"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVANTA_TSAN=ON -DBREVANTA_APP=OFF >/dev/null
ninja -C "$build" -j"${JOBS:-2}" tests/brevanta_tests >/dev/null
log="$build/load-tsan.log"
echo "load: ${seconds}s, ${songs} songs, log in $log"
status=0
BREVANTA_LOAD_SECONDS="$seconds" BREVANTA_LOAD_SONGS="$songs" \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$here/tests/load/tsan.supp${TSAN_EXTRA:+:$TSAN_EXTRA}" \
  "$build/tests/brevanta_tests" --gtest_filter='Load.*:SameNameDownloads.*' >"$log" 2>&1 || status=$?
grep -E '^\[load\]|^\[  (FAILED|PASSED) |Failure$' "$log" || true
reports=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
echo "load: ThreadSanitizer reports: $reports"
if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ]; then
  grep -A60 -m1 '^WARNING: ThreadSanitizer' "$log" || tail -60 "$log"
  echo "load: FAILED (exit $status)"
  exit 1
fi
echo "load: passed"
