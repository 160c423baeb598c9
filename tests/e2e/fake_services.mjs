// The outside services the app talks to, played by one HTTP server on
// 127.0.0.1: Chorus Encore (search API and file store), RhythmVerse (search
// and file links) and the Google Drive download host. Every request is
// recorded, answered or not, so a test can also prove what never arrived.
// Also the small writers the tests need for the files those services hand
// out: .sng containers and stored (uncompressed) ZIP archives.
import { createServer } from 'node:http';

// --- files ---------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** A ZIP with every entry stored: [{ name, data }], names with "/" for folders. */
export function zipStored(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const nameBytes = Buffer.from(name, 'utf8');
    const body = Buffer.from(data);
    const crc = crc32(body);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4); // version needed
    local.writeUInt16LE(0x0800, 6); // UTF-8 names
    local.writeUInt16LE(0, 8); // stored
    local.writeUInt32LE(0x00210000, 10); // 1980-01-01 00:00
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(body.length, 18);
    local.writeUInt32LE(body.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(0, 10);
    central.writeUInt32LE(0x00210000, 12);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(body.length, 20);
    central.writeUInt32LE(body.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, body);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + body.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

function u32(n) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(n);
  return b;
}

function u64(n) {
  const b = Buffer.alloc(8);
  b.writeBigUInt64LE(BigInt(n));
  return b;
}

/** A .sng container: metadata pairs in order, members [{ name, data }] masked with `mask`. */
export function packSng(metadata, members, mask = Buffer.from('0123456789abcdef')) {
  const pairs = Object.entries(metadata).flatMap(([key, value]) => {
    const k = Buffer.from(key, 'utf8');
    const v = Buffer.from(String(value), 'utf8');
    return [u32(k.length), k, u32(v.length), v];
  });
  const meta = Buffer.concat(pairs);
  const bodies = members.map(({ data }) => Buffer.from(data));
  const names = members.map(({ name }) => Buffer.from(name, 'utf8'));
  const entriesSize = names.reduce((sum, n) => sum + 1 + n.length + 16, 0);
  const head = Buffer.concat([
    Buffer.from('SNGPKG'),
    u32(1),
    mask,
    u64(meta.length + 8),
    u64(Object.keys(metadata).length),
    meta,
    u64(entriesSize + 8),
    u64(members.length),
  ]);
  let dataAt = head.length + entriesSize + 8;
  const entries = names.map((name, i) => {
    const entry = Buffer.concat([Buffer.from([name.length]), name, u64(bodies[i].length), u64(dataAt)]);
    dataAt += bodies[i].length;
    return entry;
  });
  const masked = bodies.map((body) => body.map((byte, i) => byte ^ (i & 0xff) ^ mask[i % 16]));
  const dataSize = bodies.reduce((sum, b) => sum + b.length, 0);
  return Buffer.concat([head, ...entries, u64(dataSize), ...masked]);
}

/** A playable notes.chart; `tag` makes its bytes (and so its hash) unique. */
export const chartText = (tag) =>
  `[Song]\n{\n  Name = "${tag}"\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n  0 = N 0 0\n  192 = N 1 0\n}\n`;

/** song.ini text from an object. */
export const songIni = (fields) =>
  `[song]\n${Object.entries(fields)
    .map(([key, value]) => `${key} = ${value}`)
    .join('\n')}\n`;

// --- the server ----------------------------------------------------------------

/** A Chorus Encore search hit with every field the app reads strictly. */
export function chorusChart(fields) {
  return {
    md5: fields.md5,
    chartId: fields.chartId ?? 1,
    name: null,
    artist: null,
    album: null,
    genre: null,
    year: null,
    charter: null,
    song_length: null,
    albumArtMd5: null, // art would come from the real file store
    hasVideoBackground: false,
    pro_drums: null,
    five_lane_drums: null,
    diff_guitar: null,
    diff_bass: null,
    diff_drums: null,
    ...fields,
  };
}

const readBody = (req) =>
  new Promise((ok, bad) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => ok(Buffer.concat(chunks)));
    req.on('error', bad);
  });

/**
 * Starts the services. Returns { origin, requests, env, seen, on, chorus…, close }:
 * `env` holds the address overrides to start the app with, `requests` every
 * request as { method, path, query, headers, body }.
 */
export async function startFakeServices() {
  const requests = [];
  const routes = new Map(); // "METHOD /path" -> handler(request) -> { status, headers, body }
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const request = {
      method: req.method,
      path: url.pathname,
      query: url.searchParams,
      headers: req.headers,
      body: await readBody(req),
    };
    requests.push(request);
    const handler = routes.get(`${req.method} ${url.pathname}`);
    const answer = handler ? await handler(request) : { status: 404, body: 'not here' };
    res.writeHead(answer.status ?? 200, answer.headers ?? {});
    res.end(answer.body ?? '');
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const on = (method, path, handler) => routes.set(`${method} ${path}`, handler);
  const json = (value) => ({ headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(value) });
  const binary = (bytes) => ({ headers: { 'Content-Type': 'application/octet-stream' }, body: bytes });

  return {
    origin,
    requests,
    env: {
      BREVANTA_CHORUS_API: `${origin}/chorus-api`,
      BREVANTA_CHORUS_FILES: `${origin}/chorus-files`,
      BREVANTA_RHYTHMVERSE: `${origin}/rhythmverse`,
      BREVANTA_GDRIVE_DOWNLOAD: `${origin}/drive`,
    },
    on,
    /** Requests whose path starts with `prefix`. */
    seen: (prefix) => requests.filter((r) => r.path.startsWith(prefix)),

    /** Every search answers these charts; `files` maps an MD5 to its .sng bytes. */
    chorus(charts, files = {}) {
      on('POST', '/chorus-api/search', () => json({ data: charts, found: charts.length }));
      for (const [md5, bytes] of Object.entries(files)) on('GET', `/chorus-files/${md5}.sng`, () => binary(bytes));
    },

    /** Both search paths answer these records; `files` maps a site path to its bytes. */
    rhythmverse(records, files = {}) {
      const answer = () => json({ status: 'success', data: { records: { total_filtered: records.length }, songs: records } });
      on('POST', '/rhythmverse/api/yarg/songfiles/search/live', answer);
      on('POST', '/rhythmverse/api/yarg/songfiles/list', answer);
      for (const [path, bytes] of Object.entries(files)) on('GET', `/rhythmverse${path}`, () => binary(bytes));
    },

    /**
     * A Drive file behind the confirmation page large files get: the first
     * request sets a cookie and answers the page, whose form (sent back with
     * the cookie) answers the file.
     */
    driveFile(id, bytes) {
      on('GET', '/drive/download', (request) => {
        if (request.query.get('id') !== id) return { status: 404, body: 'no such file' };
        if (request.query.get('confirm') === 't' && /(^|;\s*)drive_warn=yes/.test(request.headers.cookie ?? '')) {
          return binary(bytes);
        }
        return {
          headers: { 'Content-Type': 'text/html; charset=utf-8', 'Set-Cookie': 'drive_warn=yes; Path=/' },
          body:
            '<!DOCTYPE html><html><body><p>This file is too large to scan for viruses.</p>' +
            `<form id="download-form" action="${origin}/drive/download" method="get">` +
            `<input type="hidden" name="id" value="${id}"><input type="hidden" name="export" value="download">` +
            '<input type="hidden" name="confirm" value="t"><input type="submit" value="Download anyway"></form></body></html>',
        };
      });
    },

    close: () =>
      new Promise((ok) => {
        server.closeAllConnections?.();
        server.close(() => ok());
      }),
  };
}
