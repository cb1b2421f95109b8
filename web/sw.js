// The offline copy. Each build has its own cache, named by a hash of its files (written
// in when the page is built): a new version installs beside the old one, takes over once
// no tab runs the old one, and then deletes the old cache. A page is never served half
// from one version and half from another.
'use strict';

const version = '@TUMBLE_WEB_VERSION@';
const cacheName = 'tumble-' + version;
const files = ['./', 'index.html', 'page.js', 'tumble.js', 'tumble.wasm', 'tumble.data',
               'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png'];
// Asked of the host every time and never kept: the advert secrets are the host's.
const neverKept = ['ad-secrets.json'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((c) => c.addAll(files.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('tumble-') && name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (neverKept.some((f) => url.pathname.endsWith('/' + f))) {
    // Offline there are none: the page plays as a host without secrets would let it.
    const none = () => new Response('{}', { headers: { 'Content-Type': 'application/json' } });
    event.respondWith(fetch(event.request).catch(none));
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(event.request, { ignoreSearch: true });
    return kept || fetch(event.request);
  })());
});
