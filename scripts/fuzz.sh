#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each in turn
# for SECONDS (default 10) from its seed corpus in fuzz/corpus/<name>.
#   scripts/fuzz.sh 1800            the full campaign: 30 minutes per target
#   scripts/fuzz.sh 300 stfs        one target
#   FUZZ_KEEP=1 scripts/fuzz.sh ... merge what each run found back into
#                                   fuzz/corpus/<name> (minimised, inputs over
#                                   FUZZ_MAX_INPUT bytes, default 256 KiB, left out;
#                                   the smallest set of inputs with all features)
# Every run prints its executions and final coverage; a fault stops the script
# and leaves the input in build-fuzz/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
only=${2:-}
build="$here/build-fuzz"
max_input=${FUZZ_MAX_INPUT:-262144}
# Runs for different targets may go side by side; they take turns building.
mkdir -p "$build"
exec 9>"$build/.build-lock"
flock 9
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBREVANTA_FUZZ=ON -DBREVANTA_TESTS=OFF -DBREVANTA_APP=OFF >/dev/null
ninja -C "$build" -j"${JOBS:-2}" >/dev/null
flock -u 9
exec 9>&-

# UBSan findings must stop the run like ASan's do; the suppressions cover a
# third-party header only. Temporary folders of the file-based targets go to
# memory when it can hold them.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$here/fuzz/ubsan.supp"
export ASAN_OPTIONS="detect_leaks=1"
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

count=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=${bin##*/fuzz_}
  [ -z "$only" ] || [ "$name" = "$only" ] || continue
  corpus="$here/fuzz/corpus/$name"
  work="$scratch/$name"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "-- $name"
  log="$scratch/$name.log"
  if ! nice -n 10 "$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=3072 \
      -artifact_prefix="$build/" "$work" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: $name found a fault; the input is in $build/"
    exit 1
  fi
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "$log" || true
  grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -1 || true
  if [ "${FUZZ_KEEP:-0}" = 1 ]; then
    find "$work" -type f -size +"$max_input"c -delete
    merged="$scratch/$name.merged"
    mkdir -p "$merged"
    "$bin" -set_cover_merge=1 "$merged" "$work" >"$log.merge" 2>&1
    # Inputs of fixed faults stay whatever the merge thinks of them.
    cp "$corpus"/regression-* "$merged"/ 2>/dev/null || true
    rm -rf "$corpus" && mkdir -p "$corpus" && cp "$merged"/* "$corpus"/ 2>/dev/null || true
    echo "kept $(find "$corpus" -type f | wc -l) inputs in fuzz/corpus/$name"
  fi
  count=$((count + 1))
done
echo "fuzz: $count targets ran ${seconds}s each without a finding"
