#!/usr/bin/env bash
# Memory ceiling of every download path: each command runs once, in its own
# process under `ulimit -v 1048576` (1 GiB of address space), against a fake
# server on 127.0.0.1 that answers with endless or oversized bodies. Prints
# a table row per path: exit code, peak resident set (mapped downloads
# included), peak anonymous memory, and the command's answer.
# Not part of CI (it moves about 3.5 GB through the loopback and the disk);
# takes about a minute.
# Usage: scripts/memory-ceiling.sh   (BREVANTA_BUILD=dir to reuse a build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BREVANTA_BUILD:-$here/build-bench}
if [ -z "${BREVANTA_BUILD:-}" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVANTA_BENCH=ON -DBREVANTA_TESTS=OFF \
    -DBREVANTA_APP=OFF >/dev/null
fi
ninja -C "$build" bench_memory_ceiling >/dev/null
work=$(mktemp -d)
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

cat >"$work/server.py" <<'PY'
# The fake services. Large bodies are generated while they are sent.
import http.server, socketserver, struct, sys, zipfile, os

MiB = 1 << 20
work = sys.argv[1]

def stored_zip(path, song, size):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        z.writestr(song + "/song.ini", "[song]\nname = " + song + "\n")
        z.writestr(song + "/notes.chart", "[Song]\n{\n}\n")
        with z.open(song + "/song.ogg", "w", force_zip64=True) as f:
            block = b"\0" * MiB
            for _ in range(size // MiB):
                f.write(block)

def sng(members, shared=False):
    """An .sng index of (name, size) members, and the size of its data; with
    `shared` every member points at the first one's bytes."""
    meta = struct.pack("<I", 4) + b"name" + struct.pack("<I", 4) + b"Big!"
    entries_size = sum(1 + len(n) + 16 for n, _ in members)
    head = b"SNGPKG" + struct.pack("<I", 1) + bytes(16)
    head += struct.pack("<QQ", len(meta) + 8, 1) + meta
    head += struct.pack("<QQ", 8 + entries_size, len(members))
    start = offset = len(head) + entries_size + 8
    for name, size in members:
        head += bytes([len(name)]) + name.encode() + struct.pack("<QQ", size, start if shared else offset)
        offset += 0 if shared else size
    data = members[0][1] if shared else offset - start
    return head + struct.pack("<Q", data), data

stored_zip(os.path.join(work, "song.zip"), "Song", 600 * MiB)
stored_zip(os.path.join(work, "part.zip"), "Part", 200 * MiB)
many_head, many_data = sng([("guitar.ogg", 8 * MiB)] * 100, shared=True)
many = many_head + b"\x11" * many_data
chart_head, chart_data = sng([("notes.chart", 16), ("song.ogg", 1536 * MiB - 16)])
FOLDER = "FOLDER_" + "f" * 30
FILES = ["file%d_%s" % (k, "x" * 24) for k in range(1, 5)]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass

    def head(self, status=200, length=None, kind="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        for k, v in extra: self.send_header(k, v)
        if length is None: self.send_header("Transfer-Encoding", "chunked")
        else: self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()

    def endless(self, kind):
        self.head(kind=kind)
        piece = b"%x\r\n" % (64 * 1024) + b"{" * (64 * 1024) + b"\r\n"
        try:
            while True: self.wfile.write(piece)
        except OSError: pass

    def stream(self, prefix, total, kind="application/octet-stream"):
        self.head(length=total, kind=kind)
        try:
            self.wfile.write(prefix)
            left, block = total - len(prefix), b"\0" * MiB
            while left > 0:
                n = min(left, MiB); self.wfile.write(block[:n]); left -= n
        except OSError: pass

    def file(self, path):
        size = os.path.getsize(path)
        self.head(length=size)
        with open(path, "rb") as f:
            try:
                while chunk := f.read(MiB): self.wfile.write(chunk)
            except OSError: pass

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.endless("application/json")  # both search APIs

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/chart.sng":
            return self.stream(chart_head + b"[Song]\n{\n}\n    ", len(chart_head) + chart_data)
        if path == "/many.sng":
            first, last = 0, len(many) - 1
            if r := self.headers.get("Range"):
                a, b = r.split("=")[1].split("-")
                first, last = int(a), min(int(b), len(many) - 1)
            body = many[first:last + 1]
            self.head(206, len(body), extra=[("Content-Range", "bytes %d-%d/%d" % (first, last, len(many)))])
            return self.wfile.write(body)
        if path == "/rv/song.zip": return self.file(os.path.join(work, "song.zip"))
        if path == "/rv/huge.zip": return self.stream(b"PK\x03\x04", 1536 * MiB)
        if path == "/mediafire.com/file/x/endless": return self.endless("text/html")
        if path == "/drive.google.com/drive/folders/" + FOLDER:
            page = ("<html>" + ",".join("'%s'" % f for f in FILES) + "</html>").encode()
            self.head(length=len(page), kind="text/html")
            return self.wfile.write(page)
        if path == "/download":
            if query.startswith("id=CONFIRM"): return self.endless("text/html")
            return self.file(os.path.join(work, "part.zip"))
        self.head(404, 0)

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY

python3 "$work/server.py" "$work" >"$work/port" &
server_pid=$!
until [ -s "$work/port" ]; do sleep 0.2; done
base="http://127.0.0.1:$(cat "$work/port")"
export BREVANTA_CHORUS_API="$base" BREVANTA_CHORUS_FILES="$base" BREVANTA_RHYTHMVERSE="$base" \
  BREVANTA_GDRIVE_DOWNLOAD="$base" BREVANTA_GITLAB="http://127.0.0.1:1"
lib="$work/library"

run() {  # label, command, arguments
  local label=$1 out rc
  mkdir -p "$work/config" "$lib"
  set +e
  out=$( (ulimit -v 1048576; XDG_CONFIG_HOME="$work/config" "$build/bench/bench_memory_ceiling" "$2" "$3") 2>"$work/err")
  rc=$?
  set -e
  local peak anon answer
  peak=$(sed -n 's/^VmHWM: \([0-9]*\) kB/\1/p' "$work/err")
  anon=$(sed -n 's/^RssAnonPeak: \([0-9]*\) kB/\1/p' "$work/err")
  # The answer line, without the data URLs of a preview.
  answer=$(tail -n 1 <<<"$out" | sed -E 's/"data:[^"]{60}[^"]*"/"data:…"/g; s/^(.{150}).*/\1…/')
  printf '| %s | %s | %s MiB | %s MiB | `%s` |\n' "$label" "$rc" "$(( ${peak:-0} / 1024 ))" "$(( ${anon:-0} / 1024 ))" \
    "$answer"
  grep -v -e '^VmHWM' -e '^RssAnonPeak' "$work/err" | head -3 || true
  rm -rf "$work/config" "$lib"
}

echo "| path | exit | peak RSS | peak anonymous | answer |"
echo "|---|---|---|---|---|"
run "search_chorus, endless JSON" search_chorus '{"query":"q","page":1,"instrument":null}'
run "search_rhythmverse, endless JSON" search_rhythmverse \
  '{"query":"q","page":1,"instrument":null,"year":null,"genre":null}'
run "download_chart, 1.5 GiB .sng" download_chart \
  "{\"md5\":\"chart\",\"filename\":\"Big\",\"destDir\":\"$lib\",\"noVideo\":false}"
run "preview_chorus_chart, 100 x 8 MiB guitar.ogg" preview_chorus_chart '{"md5":"many"}'
run "download_rhythmverse, 600 MiB ZIP" download_rhythmverse \
  "{\"fileId\":\"1\",\"downloadUrl\":\"/rv/song.zip\",\"fileName\":\"song.zip\",\"destDir\":\"$lib\"}"
run "download_rhythmverse, 1.5 GiB file" download_rhythmverse \
  "{\"fileId\":\"2\",\"downloadUrl\":\"/rv/huge.zip\",\"fileName\":\"huge.zip\",\"destDir\":\"$lib\"}"
run "download_rhythmverse, endless Drive page" download_rhythmverse \
  "{\"fileId\":\"3\",\"downloadUrl\":\"https://drive.google.com/file/d/CONFIRM/view\",\"fileName\":\"x\",\"destDir\":\"$lib\"}"
run "download_rhythmverse, endless MediaFire page" download_rhythmverse \
  "{\"fileId\":\"4\",\"downloadUrl\":\"$base/mediafire.com/file/x/endless\",\"fileName\":\"x\",\"destDir\":\"$lib\"}"
folder="FOLDER_$(printf 'f%.0s' {1..30})"
run "download_setlist_pack, Drive folder 4 x 200 MiB" download_setlist_pack \
  "{\"name\":\"Pack\",\"url\":\"$base/drive.google.com/drive/folders/$folder\",\"destDir\":\"$lib\"}"
run "download_setlist_pack, 1.5 GiB direct link" download_setlist_pack \
  "{\"name\":\"Huge\",\"url\":\"$base/rv/huge.zip\",\"destDir\":\"$lib\"}"
