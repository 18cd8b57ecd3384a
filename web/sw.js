'use strict';
// The page's service worker: keeps one version of the game for offline play. Every file but the page and
// this worker carries a hash of its content in its name, so one version's files never mix with another's.
// A new version is fetched whole into a cache of its own while the old one goes on serving; it takes over
// once no page of the old version is open, and then the old cache is dropped.
// The packaging step fills these two in (web/package.py).
const VERSION = 'unpackaged';
const FILES = [];
const CACHE = 'zorblings-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(['./', ...FILES])));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('zorblings-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page under any address parameters is the one page; a replay file is kept once it has been played.
  const key = request.mode === 'navigate' ? new Request('./') : request;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(key, { ignoreSearch: request.mode === 'navigate' }).then((cached) => cached ||
      fetch(request).then((response) => {
        if (response.ok && response.type === 'basic') cache.put(request, response.clone());
        return response;
      }))));
});
