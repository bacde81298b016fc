// Keeps a copy of the game so that it starts offline once it has been loaded. Online, every
// request goes to the server first and the copy is refreshed; offline, the copy answers.
// The server is always asked (the browser's HTTP cache only lends its validators, so an
// unchanged file costs a 304 and a new build arrives on the next visit), whatever caching
// rules the server sends or leaves out.
'use strict';
const CACHE = 'hive-isles';
const FILES = ['./', 'hive-isles.js', 'hive-isles.wasm', 'hive-isles.data', 'manifest.webmanifest',
               'icon-192.png'];

// A plain GET of the same address that must be checked with the server.
const revalidated = (url) => fetch(url, { cache: 'no-cache', credentials: 'same-origin' });

self.addEventListener('install', (event) => {
  // The page has just fetched these; asking again costs a 304 each.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(FILES.map((f) => revalidated(f).then((r) => {
      if (!r.ok) throw new Error(`${f}: ${r.status}`);
      return cache.put(f, r);
    }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page itself is kept under one name, whatever its query.
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(
    revalidated(request.url)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(key, copy)));
        }
        return response;
      })
      .catch(() => caches.match(key, { ignoreSearch: true }).then((hit) => hit || Response.error())));
});
