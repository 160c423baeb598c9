#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# C++ (plain and ASan+UBSan), the pages, the installed tree
# and its Debian package, README's run command and the real window.
# Optional: BREVANTA_CI_FUZZ_SECONDS=N runs every fuzz target N seconds,
# BREVANTA_CI_TSAN_SECONDS=N runs the load test under ThreadSanitizer.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$here/scripts/install-deps.sh"
summary=()
step() { echo; echo "==> $*"; }

step "pages: install, type-check, unit tests"
mkdir -p "$here/build"
(cd "$here/pages" && npm ci --no-audit --no-fund --silent && npm run lint --silent && NO_COLOR=1 npm test 2>&1 | tee "$here/build/pages-test.log")
summary+=("pages: $(grep -E '^ +Tests ' "$here/build/pages-test.log" | tail -1 | xargs)")

step "C++ format check"
(cd "$here" && git ls-files -z 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'fuzz/*.cpp' 'fuzz/*.hpp' \
  'bench/*.cpp' 'bench/*.hpp' | xargs -0 clang-format --style=file --dry-run --Werror)
summary+=("C++ format: clang-format clean")

step "C++ build and tests"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$here/build" -j"$jobs"
ctest --test-dir "$here/build" -j"$jobs" --output-on-failure | tee "$here/build/ctest.log" | tail -3
summary+=("C++: $(grep -E 'tests passed' "$here/build/ctest.log")")

step "C++ tests under ASan + UBSan"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVANTA_SANITIZE=ON -DBREVANTA_APP=OFF >/dev/null
ninja -C "$here/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-asan" -j"$jobs" --output-on-failure | tee "$here/build-asan/ctest.log" | tail -3
summary+=("C++ sanitizers: $(grep -E 'tests passed' "$here/build-asan/ctest.log")")

if [ "${BREVANTA_CI_FUZZ_SECONDS:-0}" -gt 0 ]; then
  step "fuzz targets with libFuzzer"
  "$here/scripts/fuzz.sh" "$BREVANTA_CI_FUZZ_SECONDS" | tee "$here/build/fuzz.log" | tail -20
  summary+=("fuzz: $(tail -1 "$here/build/fuzz.log")")
fi

if [ "${BREVANTA_CI_TSAN_SECONDS:-0}" -gt 0 ]; then
  step "load test under ThreadSanitizer"
  JOBS=$jobs "$here/scripts/load-tsan.sh" "$BREVANTA_CI_TSAN_SECONDS" "${BREVANTA_CI_TSAN_SONGS:-2000}" | tee "$here/build/tsan.log" | tail -5
  summary+=("tsan: $(tail -1 "$here/build/tsan.log")")
fi

step "install tree and Debian package"
stage="$here/build/package"
rm -rf "$stage"
DESTDIR="$stage/install" cmake --install "$here/build" --prefix /usr >/dev/null
share="$stage/install/usr/share"
desktop-file-validate "$share/applications/com.brevanta.app.desktop"
appstreamcli validate --no-net "$share/metainfo/com.brevanta.app.metainfo.xml"
for icon in scalable/apps/com.brevanta.app.svg 48x48/apps/com.brevanta.app.png 256x256/apps/com.brevanta.app.png; do
  [ -s "$share/icons/hicolor/$icon" ] || { echo "missing icon $icon" >&2; exit 1; }
done
cpack --config "$here/build/CPackConfig.cmake" -G DEB -B "$stage/deb" >/dev/null
deb=$(echo "$stage"/deb/brevanta_*.deb)
dpkg-deb --info "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libwebkit2gtk-4.1-0* ]] || { echo "Depends lacks WebKitGTK: $depends" >&2; exit 1; }
dpkg-deb -x "$deb" "$stage/root"
"$stage/root/usr/bin/brevanta" --version | tee "$stage/version.txt"
summary+=("package: $(basename "$deb") installs, validates and runs ($(cat "$stage/version.txt"))")

step "README's run command under Xvfb, with no library yet"
smoke=$(mktemp -d)
status=0
smoke_env=(HOME="$smoke" XDG_CONFIG_HOME="$smoke/config" XDG_RUNTIME_DIR="$smoke" LIBGL_ALWAYS_SOFTWARE=1
  NO_AT_BRIDGE=1 BREVANTA_GITLAB=http://127.0.0.1:1)
if [ "$(id -u)" = 0 ]; then smoke_env+=(WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1); fi
env "${smoke_env[@]}" timeout 40 xvfb-run -a dbus-run-session -- "$here/scripts/run.sh" >"$smoke/run.log" 2>&1 || status=$?
# Still running when the time ran out (124), on the demo library it announced.
if [ "$status" -ne 124 ] || ! grep -q 'starting with a generated demo library' "$smoke/run.log"; then
  cat "$smoke/run.log"; echo "run.sh did not keep the demo window open (exit $status)" >&2; exit 1
fi
rm -rf "$smoke"
summary+=("run.sh: opens the demo window when no library is configured")

step "real window under Xvfb"
BREVANTA_BINARY="$here/build/src/app/brevanta" "$here/scripts/run-e2e.sh" | tee "$here/build/e2e.log"
summary+=("$(tail -1 "$here/build/e2e.log")")

echo
echo "==> summary"
printf '%s\n' "${summary[@]}"
