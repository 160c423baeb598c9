#!/usr/bin/env bash
# Runs the real-window suite ROUNDS times while LOAD busy processes compete for
# the cores, keeping every core dump (the app, WebKit's web process, the
# driver) with a backtrace, so a crash seen once can be caught again.
#   scripts/e2e-soak.sh [ROUNDS=5] [LOAD=$(nproc)] [FILTER]
# Results in build/e2e-soak/: round-N.log, cores/, backtraces.txt, summary.txt.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
load=${2:-$(nproc)}
filter=${3:-}
out="$here/build/e2e-soak"
rm -rf "$out"
mkdir -p "$out/cores"

ulimit -c unlimited
pattern_file=/proc/sys/kernel/core_pattern
old_pattern=$(cat "$pattern_file")
# A private pattern needs root; otherwise cores land where the system puts them.
if echo "$out/cores/core.%e.%p" 2>/dev/null >"$pattern_file"; then
  pattern_set=1
else
  pattern_set=0
  echo "core_pattern is not writable; cores follow: $old_pattern" | tee "$out/summary.txt"
fi

hogs=()
cleanup() {
  for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null; done
  [ "$pattern_set" = 1 ] && echo "$old_pattern" >"$pattern_file"
}
trap cleanup EXIT
for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  hogs+=($!)
done

passed=0
failed=0
for ((r = 1; r <= rounds; r++)); do
  if "$here/scripts/run-e2e.sh" $filter >"$out/round-$r.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
  echo "round $r: $(grep -E '^e2e:' "$out/round-$r.log" | tail -1), cores so far: $(find "$out/cores" -type f | wc -l)"
done

for core in "$out"/cores/core.*; do
  [ -e "$core" ] || continue
  exe=$(file -b "$core" | sed -n "s/.*execfn: '\([^']*\)'.*/\1/p")
  {
    echo "== $core ($exe)"
    gdb -batch -q -ex 'thread apply all bt 20' "${exe:-$here/build/src/app/brevanta}" "$core" 2>&1 | head -200
  } >>"$out/backtraces.txt"
done

cores=$(find "$out/cores" -type f | wc -l)
echo "e2e soak: $rounds rounds under $load busy processes, $passed passed, $failed failed, $cores core dumps" |
  tee -a "$out/summary.txt"
