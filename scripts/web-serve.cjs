#!/usr/bin/env node
// Serves the browser build (build/web) on 127.0.0.1 with the types a browser wants for
// wasm, the data and the manifest. Run: scripts/web-serve.cjs [DIR] [PORT] (port 0: any
// free one). The web test starts it through serve().
//
// Every answer carries validators (ETag, Last-Modified) and `Cache-Control: no-cache`, so a
// returning browser asks again and gets a 304 with no body while the build is the same. Where
// the build made compressed copies beside a file (NAME.br, NAME.gz: scripts/web-compress.cjs)
// and the browser takes them, the copy is sent as it is, brotli first.
//
// serve(root, port, {plain: true}) answers as a bare static server does (python3 -m
// http.server): Last-Modified only, no Cache-Control, no ETag, nothing compressed. The web
// test plays behind it to show that a new build still arrives there.
// `server.sent` counts what went out: {requests, bytes (bodies), byPath {path: bytes}}.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
};
// Copies made at build time, in the order they are preferred.
const ENCODINGS = [{ name: 'br', suffix: '.br' }, { name: 'gzip', suffix: '.gz' }];

// The encodings a request's Accept-Encoding allows ("br;q=0" refuses brotli).
function accepted(header) {
  const ok = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) ok.add(name);
  }
  return ok;
}

function statFile(file) {
  try {
    const stat = fs.statSync(file);
    return stat.isFile() ? stat : null;
  } catch (e) {
    return null;
  }
}

// Whether a conditional request's validators still match what would be sent (a server
// that sends no ETag reads only the date).
function notModified(req, etag, mtime) {
  const match = req.headers['if-none-match'];
  if (match !== undefined && etag) {
    return match.split(',').map((t) => t.trim().replace(/^W\//, '')).some((t) => t === etag || t === '*');
  }
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return Number.isFinite(since) && Math.floor(mtime.getTime() / 1000) * 1000 <= since;
}

function serve(root, port, options = {}) {
  root = path.resolve(root);
  const plain = !!options.plain;
  const host = options.host || '127.0.0.1';
  const sent = { requests: 0, bytes: 0, byPath: {} };
  const server = http.createServer((req, res) => {
    ++sent.requests;
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(root, '.' + name);
    // Nothing outside the build folder is served, whatever the path says.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    const stat = statFile(file);
    if (!stat) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    let body = file, size = stat.size, encoding = null;
    if (!plain) {
      const ok = accepted(req.headers['accept-encoding']);
      for (const e of ENCODINGS) {
        const copy = statFile(file + e.suffix);
        // A copy older than its file is left over from an earlier build.
        if (ok.has(e.name) && copy && copy.mtimeMs >= stat.mtimeMs) {
          body = file + e.suffix;
          size = copy.size;
          encoding = e.name;
          break;
        }
      }
    }
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Last-Modified': stat.mtime.toUTCString(),
    };
    let etag = null;
    if (!plain) {
      // Each encoding is its own representation, with its own tag.
      etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
      headers.ETag = etag;
      headers['Cache-Control'] = 'no-cache';
      headers.Vary = 'Accept-Encoding';
      if (encoding) headers['Content-Encoding'] = encoding;
    }
    if ((req.method === 'GET' || req.method === 'HEAD') &&
        notModified(req, etag, stat.mtime)) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    sent.bytes += size;
    sent.byPath[name] = (sent.byPath[name] || 0) + size;
    fs.createReadStream(body).pipe(res);
  });
  server.sent = sent;
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2] || path.join(__dirname, '..', 'build', 'web');
  const port = Number(process.argv[3] || 8080);
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`web-serve: ${root} has no index.html (make web builds it)`);
    process.exit(1);
  }
  serve(root, port).then(
    (server) => {
      const address = server.address();
      console.log(`web-serve: Hive Isles at http://${address.address}:${address.port}/ (Ctrl+C stops)`);
    },
    (error) => {
      console.error(`web-serve: cannot listen on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    });
}
