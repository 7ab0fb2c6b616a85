// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Keeps the page for use without a network: every file of it is stored on
// the first visit and served from the store from then on. A changed page
// has a store of its own (its name carries a hash of the files); the old
// one goes when the new worker takes over.
'use strict';

const STORE = 'lumivar-@VERSION@-@HASH@';
const FILES = ['./', 'index.html', 'lumivar.css', 'lumivar.js', 'lumivar-core.js', 'lumivar-core.wasm',
               'lumivar.EN', 'lumivar.ENU', 'manifest.webmanifest', 'lumivar.svg', 'lumivar-192.png',
               'lumivar-512.png'];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(STORE).then((store) => store.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
                        .then((names) => Promise.all(names.filter((name) => name.startsWith('lumivar-') && name !== STORE)
                                                         .map((name) => caches.delete(name))))
                        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
        return;
    event.respondWith(caches.open(STORE).then((store) => store.match(request, {ignoreSearch: true}).then((kept) => kept || fetch(request))));
});
