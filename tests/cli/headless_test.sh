#!/usr/bin/env bash
# The built binary from the outside: identity, options, first run with an empty
# home, and the settings file it writes.
set -euo pipefail
bin=$1
# Keep the start-up icon refresh off the internet.
export BREVANTA_GITLAB=http://127.0.0.1:1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$("$bin" --version)" = "brevanta 1.0.0" ] || fail "--version"
"$bin" --help | grep -q -- "--stdio" || fail "--help"
if "$bin" --bogus >/dev/null 2>&1; then fail "unknown option accepted"; fi

run() { env -u XDG_CONFIG_HOME HOME="$home" "$bin" "$@"; }
out=$(run --invoke get_settings)
[ "$out" = '{"id":null,"ok":true,"result":{"libraryPaths":[],"downloadPath":null,"previewVolume":1.0}}' ] || fail "defaults: $out"
[ -d "$home/.config/com.brevanta.app" ] || fail "config folder not created"
run --invoke set_preview_volume '{"volume":0.35}' >/dev/null
expected=$'{\n  "libraryPaths": [],\n  "downloadPath": null,\n  "previewVolume": 0.35\n}'
[ "$(cat "$home/.config/com.brevanta.app/settings.json"; echo x)" = "${expected}x" ] || fail "settings.json layout"
if run --invoke set_library_paths '{}' >/dev/null; then fail "argument error exits 0"; fi
out=$(printf '%s\n' '{"id":7,"cmd":"get_settings"}' 'oops' | run --stdio)
[ "$(echo "$out" | wc -l)" = 2 ] || fail "stdio lines: $out"
echo "headless: ok"
