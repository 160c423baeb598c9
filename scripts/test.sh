#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# C++ (plain and ASan+UBSan), fuzz targets briefly, the pages, the installed tree
# and its Debian package, and the real window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$here/scripts/install-deps.sh"
summary=()
step() { echo; echo "==> $*"; }

step "pages: install, type-check, unit tests"
mkdir -p "$here/build"
(cd "$here/pages" && npm ci --no-audit --no-fund --silent && NO_COLOR=1 npm test 2>&1 | tee "$here/build/pages-test.log")
summary+=("pages: $(grep -E '^ +Tests ' "$here/build/pages-test.log" | tail -1 | xargs)")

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

step "real window under Xvfb"
BREVANTA_BINARY="$here/build/src/app/brevanta" "$here/scripts/run-e2e.sh" | tee "$here/build/e2e.log"
summary+=("$(tail -1 "$here/build/e2e.log")")

echo
echo "==> summary"
printf '%s\n' "${summary[@]}"
