// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Figures of the site's copy (the service worker) in Debian's Chromium,
// headless: the time from navigation to the first question on a slow network
// (CDP's emulation, for the page and for the worker: 150 ms latency, 1.6
// Mbit/s each way) at a first visit, at a repeat visit, and at a repeat visit
// with a server that never answers; and what a new build costs: the bytes on
// the wire from when it is served, and which visit first shows it. Prints;
// asserts nothing.
import { newPage, servedCopy, startBrowser, waitUntil } from "../tests/web/browser.mjs";

const runs = 5;
const pauseBetweenVisitsMs = 3000;
const slowNetwork = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Run in each new document first: when the screen's rows first show the first question.
function timeFirstQuestion() {
  new MutationObserver((_, observer) => {
    const rows = document.querySelector(".xterm-rows");
    if (rows && [...rows.children].some((row) => row.textContent.trimEnd() === "3) Ateenassa")) {
      window.firstQuestionAtMs = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });
}

// The quiz loaded anew (from another address of the site first); ms from navigation to its first question.
async function visit(page, url) {
  await page.goto(`${url}icon.svg`, { waitForLoad: false });
  await page.goto(`${url}index.html#quiz`, { waitForLoad: false });
  return waitUntil(page, () => window.firstQuestionAtMs, null, 60000);
}

const workerInControl = () => navigator.serviceWorker.controller !== null;

// The bytes the server writes for each answer, headers and all.
function countBytes(server) {
  const counted = { bytes: 0 };
  server.on("request", (request, response) => {
    const before = request.socket.bytesWritten;
    response.on("finish", () => (counted.bytes += request.socket.bytesWritten - before));
  });
  return counted;
}

const session = await startBrowser();
try {
  const figures = { first: [], repeat: [], stalled: [], newBuildBytes: [], newBuildShownAt: [] };
  for (let run = 0; run < runs; ++run) {
    const site = await servedCopy();
    try {
      const page = await newPage(session, { initScript: timeFirstQuestion });
      const cdp = await page.driven.createCDPSession();
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", slowNetwork);
      figures.first.push(await visit(page, site.url));
      await waitUntil(page, workerInControl, null, 60000);
      // The page's emulation leaves out the worker's own fetches: the worker gets its own.
      const worker = await page.driven.browserContext().waitForTarget((target) => target.type() === "service_worker");
      const workerCdp = await worker.createCDPSession();
      await workerCdp.send("Network.enable");
      await workerCdp.send("Network.emulateNetworkConditions", slowNetwork);
      figures.repeat.push(await visit(page, site.url));
      // A new build: the visit that finds it, then the worker's fetches for its copy, then visits until it shows.
      site.newBuild();
      const counted = countBytes(site.server);
      let shownAt = 0;
      for (let visits = 1; visits <= 5 && shownAt === 0; ++visits) {
        await visit(page, site.url);
        if ((await page.evaluate(() => document.title)) === "TUPERALOMINA 2") {
          shownAt = visits;
        }
        // A pause as between a person's visits: Chromium checks the worker a moment after a visit's page has loaded.
        await new Promise((resolve) => setTimeout(resolve, pauseBetweenVisitsMs));
        await waitUntil(page, async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          return !registration.installing && !registration.waiting;
        });
      }
      figures.newBuildShownAt.push(shownAt);
      figures.newBuildBytes.push(counted.bytes);
      await site.stall();
      figures.stalled.push(await visit(page, site.url));
    } finally {
      site.close();
    }
  }
  const ms = (values) => `median ${median(values).toFixed(0).padStart(5)} ms, best ${Math.min(...values).toFixed(0)}, worst ${Math.max(...values).toFixed(0)}`;
  console.log(`The site's copy, Debian's Chromium ${await session.browser.browser.version()} headless, ${runs} runs`);
  console.log("Navigation to the first question on a slow network (150 ms, 1.6 Mbit/s each way):");
  console.log(`  first visit                                 ${ms(figures.first)}`);
  console.log(`  repeat visit, from the copy                 ${ms(figures.repeat)}`);
  console.log(`  repeat visit, the server never answering    ${ms(figures.stalled)}`);
  console.log("A new build served:");
  console.log(`  first shown at visit                        ${figures.newBuildShownAt.join(", ")} after it was served`);
  console.log(`  bytes on the wire for it                    median ${(median(figures.newBuildBytes) / 1024).toFixed(1)} KiB (the worker's check and its new copy)`);
} finally {
  await session.close();
}
