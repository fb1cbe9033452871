// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Keeps a copy of the site so that, after a first visit, the programs play
// with no network, or with one that never answers: each of the site's files
// is answered from the copy at once, with no wait on the network. A new build
// comes as a new worker, since the build stamps this file with a digest of the
// site's files (and with their names): the browser checks this file at each visit, installs the new
// worker with a whole new copy beside the old one, and pages opened from then
// on use it. A page never mixes two builds: it asks for its files by names that
// change with their content, and each page keeps being answered from the copy of
// the build it was opened with, which holds those names; a build's copy goes once
// no open page uses it.
const siteDigest = "SITE_DIGEST";
const buildPrefix = "site-";
const cacheName = `${buildPrefix}${siteDigest}`;
// Which build's copy each open page (a client, by its id) is answered from, kept in
// the Cache API as the worker itself may be stopped and started again at any time.
const pagesCacheName = "pages";
// Every file of the site but this one and the precompressed copies, from the build's list of them.
const siteFiles = ["SITE_FILES"];

function pageKey(clientId) {
  return new Request(new URL(`pages/${encodeURIComponent(clientId)}`, self.registration.scope));
}

async function recordBuild(clientId, build) {
  const pages = await caches.open(pagesCacheName);
  await pages.put(pageKey(clientId), new Response(build));
}

// The copy a page is answered from. A page not seen before (opened before there was a worker,
// or whose navigation the engine gave no client id), and a request of no page, are taken to be of
// this worker's build.
async function buildOf(clientId) {
  if (!clientId) {
    return cacheName;
  }
  const pages = await caches.open(pagesCacheName);
  const recorded = await pages.match(pageKey(clientId));
  if (recorded) {
    return recorded.text();
  }
  await recordBuild(clientId, cacheName);
  return cacheName;
}

// Forgets the pages that are closed, and deletes every build's copy that no open page uses.
async function dropUnusedCopies() {
  const openPages = new Set((await self.clients.matchAll({ includeUncontrolled: true, type: "all" })).map((client) => client.id));
  const pages = await caches.open(pagesCacheName);
  const inUse = new Set([cacheName]);
  for (const key of await pages.keys()) {
    const clientId = decodeURIComponent(new URL(key.url).pathname.split("/").pop());
    if (openPages.has(clientId)) {
      inUse.add(await (await pages.match(key)).text());
    } else {
      await pages.delete(key);
    }
  }
  const unused = (await caches.keys()).filter((name) => name.startsWith(buildPrefix) && !inUse.has(name));
  await Promise.all(unused.map((name) => caches.delete(name)));
}

self.addEventListener("install", (event) => {
  // From the server, past the browser's HTTP cache, so that the copy is all of this build.
  const requests = siteFiles.map((file) => new Request(file, { cache: "no-cache" }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

// This worker answers the open pages from now on: each from its own build's copy, the pages opened
// before any worker from this build's, as they were opened from the same server just before.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      await self.clients.claim();
      const openPages = await self.clients.matchAll({ includeUncontrolled: true, type: "all" });
      await Promise.all(openPages.map((client) => buildOf(client.id)));
      await dropUnusedCopies();
    })(),
  );
});

// A file the copy lacks (storage cleared under a running worker, or a file of no build) comes from the network.
async function fromCopy(request, build) {
  return (await caches.match(request, { cacheName: build })) ?? fetch(request);
}

// Only the site's own files are answered here: this build's, and any build's file under its name by
// content (NAME.DIGEST.EXT), which an open page of an older build asks for; anything else (a browser's
// favicon.ico, say) goes to the network as if there were no worker.
function isSiteFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return false;
  }
  const path = url.pathname.slice(scope.pathname.length) || "./";
  return siteFiles.includes(path) || /^[^/]+\.[0-9a-f]{16}\.[a-z0-9]+$/.test(path);
}

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET" || !isSiteFile(request)) {
    return;
  }
  if (request.mode === "navigate") {
    // A page opened now is of this build; the copies of pages closed since the last opening go.
    event.respondWith(fromCopy(request, cacheName));
    event.waitUntil(
      (async () => {
        await dropUnusedCopies();
        if (event.resultingClientId) {
          await recordBuild(event.resultingClientId, cacheName);
        }
      })(),
    );
  } else {
    // A file of an older build is in the copy of the page that asks for it.
    event.respondWith(buildOf(event.clientId).then((build) => fromCopy(request, build)));
  }
});
