#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for
# SECONDS (default 10) from its seed corpus in fuzz/corpus/<name>.
# Longer runs: scripts/fuzz.sh 300 [name]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
only=${2:-}
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBREVANTA_FUZZ=ON -DBREVANTA_TESTS=OFF -DBREVANTA_APP=OFF >/dev/null
ninja -C "$build" -j"${JOBS:-$(nproc)}" >/dev/null
count=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=${bin##*/fuzz_}
  [ -z "$only" ] || [ "$name" = "$only" ] || continue
  corpus="$here/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "-- $name"
  log="$work.log"
  if ! "$bin" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/" "$work" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: $name found a fault; the input is in $build/"
    exit 1
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|DONE" "$log" || true
  rm -rf "$work" "$log"
  count=$((count + 1))
done
echo "fuzz: $count targets ran ${seconds}s each without a finding"
