// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Keeps a copy of the site so that, after a first visit, the programs play
// with no network. Each request goes to the network first, so a new build is
// used as soon as it is served, and its answer replaces the copy.
const cacheName = "site";
// Every file of the site but this one and the precompressed copies.
const siteFiles = [
  "./", "index.html", "boot.js", "app.js", "audio.mjs", "blink_addon.mjs", "key_queue.mjs", "run.mjs", "screen.mjs",
  "style.css", "xterm.mjs", "xterm.css", "cp437.woff2", "icon.svg", "manifest.webmanifest",
  "quiz.js", "quiz.wasm", "sweep1.js", "sweep1.wasm", "sweep2.js", "sweep2.wasm", "sweep3.js", "sweep3.wasm",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(siteFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

async function fromNetworkOrCopy(request) {
  try {
    const response = await fetch(request);
    if (response.ok) {
      const cache = await caches.open(cacheName);
      await cache.put(request, response.clone());
    }
    return response;
  } catch {
    return (await caches.match(request, { ignoreSearch: true })) ?? Response.error();
  }
}

// Only the site's own files are answered here; anything else (a browser's
// favicon.ico, say) goes to the network as if there were no worker.
function isSiteFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  return url.origin === scope.origin && url.pathname.startsWith(scope.pathname) &&
    siteFiles.includes(url.pathname.slice(scope.pathname.length) || "./");
}

self.addEventListener("fetch", (event) => {
  if (event.request.method === "GET" && isSiteFile(event.request)) {
    event.respondWith(fromNetworkOrCopy(event.request));
  }
});
