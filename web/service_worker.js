// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Keeps a copy of the site so that, after a first visit, the programs play
// with no network, or with one that never answers: each of the site's files
// is answered from the copy at once, with no wait on the network. A new build
// comes as a new worker, since the build stamps this file with a digest of the
// site's files: the browser checks this file at each visit, installs the new
// worker with a whole new copy beside the old one, and the next visit uses it.
const siteDigest = "SITE_DIGEST";
const cacheName = `site-${siteDigest}`;
// Every file of the site but this one and the precompressed copies.
const siteFiles = [
  "./", "index.html", "boot.js", "app.js", "style.css", "cp437-text.woff2", "cp437-rest.woff2", "icon.svg",
  "manifest.webmanifest", "icon-192.png", "icon-512.png", "icon-maskable-512.png",
  "quiz.js", "quiz.wasm", "sweep1.js", "sweep1.wasm", "sweep2.js", "sweep2.wasm", "sweep3.js", "sweep3.wasm",
];

self.addEventListener("install", (event) => {
  // From the server, past the browser's HTTP cache, so that the copy is all of this build.
  const requests = siteFiles.map((file) => new Request(file, { cache: "no-cache" }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

// Once this build's worker is in use, earlier builds' copies go.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

// A file the copy lacks (storage cleared under a running worker) comes from the network.
async function fromCopy(request) {
  return (await caches.match(request, { cacheName, ignoreSearch: true })) ?? fetch(request);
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
    event.respondWith(fromCopy(event.request));
  }
});
