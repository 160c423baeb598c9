#!/usr/bin/env bash
# Library benchmarks, each against a baseline measured in the same run:
# - a whole scan of a generated library vs reading and hashing the same chart
#   bytes with coreutils (two processes in parallel), warm page cache;
# - library.json of 50,000 songs: load/save vs Python's json.
# Usage: scripts/bench-library.sh [FOLDERS SNGS PACKAGES]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
folders=${1:-20000} sngs=${2:-2000} packages=${3:-100}
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVANTA_BENCH=ON -DBREVANTA_TESTS=OFF >/dev/null
ninja -C "$build" brevanta bench_make_library bench_library_json >/dev/null
export BREVANTA_GITLAB=http://127.0.0.1:1  # no icon refresh from the internet
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lib="$work/library"
"$build/bench/bench_make_library" "$lib" "$folders" "$sngs" "$packages"
mkdir -p "$work/config/com.brevanta.app"
printf '{\n  "libraryPaths": [\n    "%s"\n  ],\n  "downloadPath": null,\n  "previewVolume": 1.0\n}' "$lib" \
  > "$work/config/com.brevanta.app/settings.json"

files() { find "$lib" \( -name notes.chart -o -name '*.sng' -o -name '*_con' \) -print0; }
files | xargs -0 cat >/dev/null  # warm the page cache
t() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }
base=$(t bash -c "find '$lib' \\( -name notes.chart -o -name '*.sng' -o -name '*_con' \\) -print0 | xargs -0 -P2 -n 500 sh -c 'md5sum \"\$@\"; sha1sum \"\$@\"' _")
scan=$(t env XDG_CONFIG_HOME="$work/config" "$build/src/app/brevanta" --invoke scan_library)
peak=$( { /usr/bin/time -f '%M' env XDG_CONFIG_HOME="$work/config" "$build/src/app/brevanta" --invoke scan_library >/dev/null; } 2>&1 | tail -1)
echo "scan: ${scan}s, baseline (coreutils md5sum+sha1sum, 2 processes): ${base}s, ratio $(echo "scale=2; $scan / $base" | bc), peak RSS ${peak} KiB"

mkdir -p "$work/json"
"$build/bench/bench_library_json" "$work/json" 50000 > "$work/json.txt"
save=$(awk '/^save/{print $2}' "$work/json.txt"); load=$(awk '/^load/{print $2}' "$work/json.txt"); answer=$(awk '/^answer/{print $2}' "$work/json.txt")
read -r py_load py_dump < <(python3 - "$work/json/library.json" <<'PY'
import json, sys, time
p = sys.argv[1]
t = time.perf_counter(); data = json.load(open(p)); a = (time.perf_counter() - t) * 1000
t = time.perf_counter(); s = json.dumps(data, indent=2); b = (time.perf_counter() - t) * 1000
print(f"{a:.1f} {b:.1f}")
PY
)
echo "library.json (50,000 songs): load ${load} ms vs Python json.load ${py_load} ms, ratio $(echo "scale=2; $load / $py_load" | bc)"
echo "library.json (50,000 songs): save ${save} ms vs Python json.dumps(indent=2) ${py_dump} ms, ratio $(echo "scale=2; $save / $py_dump" | bc)"
echo "get_cached_songs answer: ${answer} ms (load ${load} ms)"
