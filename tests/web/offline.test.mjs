// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page as an installable, offline site: its manifest, its service worker
// with the copy of the site, and what it says when opened from a file.
import assert from "node:assert/strict";
import { readdirSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { describe, test } from "node:test";

import {
  exitCode, newPage, openQuiz, servedCopy, siteDir, siteFileName, useBrowser, waitForLine, waitUntil,
} from "./browser.mjs";

const session = useBrowser();

// The quiz at another address of the site than the last, so that the page loads anew, at its first question.
async function visitQuiz(page, url) {
  await page.goto(`${url}icon.svg`, { waitForLoad: false });
  await page.goto(`${url}index.html#quiz`, { waitForLoad: false });
  await waitForLine(page, "3) Ateenassa");
}

describe("the site offline and installed", () => {
  test("the manifest names the site, starts the quiz and has an icon the site serves", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    const manifest = await page.evaluate(async () => {
      const response = await fetch(document.querySelector('link[rel="manifest"]').href);
      const manifest = await response.json();
      const icons = await Promise.all(
        manifest.icons.map(async (icon) => {
          const iconResponse = await fetch(new URL(icon.src, response.url));
          return [iconResponse.status, iconResponse.headers.get("content-type"), icon.type];
        }),
      );
      return { name: manifest.name, startUrl: manifest.start_url, display: manifest.display, icons };
    });
    assert.deepEqual(manifest, {
      name: "TUPERALOMINA",
      startUrl: "./#quiz",
      display: "standalone",
      icons: [
        [200, "image/svg+xml", "image/svg+xml"],
        [200, "image/png", "image/png"],
        [200, "image/png", "image/png"],
        [200, "image/png", "image/png"],
      ],
    });
  });

  test("after a first visit the quiz plays with no network", async () => {
    const page = await openQuiz(session, { cuttableNetwork: true });
    await waitUntil(page, () => navigator.serviceWorker.controller !== null);
    await page.setOffline(true);
    try {
      // Another address than the first visit's, so that the page loads anew.
      await page.goto(`${session.siteUrl}index.html#quiz`);
      await waitForLine(page, "3) Ateenassa");
      await page.keyboard.type("1");
      await waitForLine(page, "HEY YOUR RIGHT!");
    } finally {
      await page.setOffline(false);
    }
  });

  // The server is gone, or it takes connections and never answers (a stalled mobile network): either way
  // the copy answers at once.
  for (const [cut, network] of [["stopped", "stop"], ["accepting connections and never answering", "stall"]]) {
    test(`after a first visit the quiz plays from the copy with the server ${cut}`, async () => {
      const site = await servedCopy();
      try {
        const page = await newPage(session);
        await visitQuiz(page, site.url);
        await waitUntil(page, () => navigator.serviceWorker.controller !== null);
        await site[network]();
        await visitQuiz(page, site.url);
        await page.keyboard.type("1");
        await waitForLine(page, "HEY YOUR RIGHT!");
      } finally {
        site.close();
      }
    });
  }

  test("a new build served is found at a visit, used from the next on, and its copy kept for use with no server", async () => {
    const site = await servedCopy();
    const page = await newPage(session);
    const title = () => page.evaluate(() => document.title);
    try {
      await visitQuiz(page, site.url);
      assert.equal(await title(), "TUPERALOMINA");
      await waitUntil(page, () => navigator.serviceWorker.controller !== null);
      site.newBuild();
      await visitQuiz(page, site.url);
      assert.equal(await title(), "TUPERALOMINA", "the visit that finds the new build, from the copy");
      // The browser checks the worker at each visit; the test asks for the check itself, and waits for the new worker to take over.
      await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update();
      });
      await waitUntil(page, async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return !registration.installing && !registration.waiting && registration.active.state === "activated";
      });
      await visitQuiz(page, site.url);
      assert.equal(await title(), "TUPERALOMINA 2", "the next visit");
      await site.stop();
      await visitQuiz(page, site.url);
      assert.equal(await title(), "TUPERALOMINA 2", "with the server stopped");
    } finally {
      site.close();
    }
  });

  test("a page open across an update keeps its build's files; a page opened after it, and the next visit, get the new build", async () => {
    const site = await servedCopy();
    try {
      const page = await newPage(session);
      await visitQuiz(page, site.url);
      await waitUntil(page, () => navigator.serviceWorker.controller !== null);
      const firstBuild = new Set(readdirSync(site.copy));
      site.newBuild();
      // The new worker takes over the open page as soon as it is installed.
      await page.evaluate(async () => {
        const taken = new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true }));
        await (await navigator.serviceWorker.getRegistration()).update();
        await taken;
      });
      // A second tab of the same browser, opened after the update by a button that the driver clicks, as
      // browsers open a window only in a user's gesture.
      await page.evaluate((url) => {
        const opener = document.body.appendChild(document.createElement("button"));
        opener.id = "open-second-tab";
        opener.addEventListener("click", () => (window.secondTab = window.open(url)));
      }, `${site.url}index.html#sweep1`);
      await page.click("#open-second-tab");
      await waitUntil(page, () => window.secondTab.tuperalomina?.lastRun?.exitCode === 0);
      assert.deepEqual(
        await page.evaluate(() => [window.secondTab.document.title, window.secondTab.programsOfBuild2]),
        ["TUPERALOMINA 2", ["sweep1"]],
        "the second tab runs the new build",
      );
      // The first tab, now behind the second, starts sweep1: by a script, as the driver clicks only in the tab in front.
      // WebKitGTK would give it the second tab's glue from its memory cache, past the worker, were it at the same
      // address.
      await page.evaluate(() => document.querySelector('a[href="#sweep1"]').click());
      assert.equal(await exitCode(page), 0);
      assert.equal(await page.evaluate(() => window.programsOfBuild2 ?? null), null, "the first tab runs the first build's sweep1");
      const fetched = await page.evaluate(() => performance.getEntriesByType("resource").map((entry) => new URL(entry.name).pathname.slice(1)));
      assert.deepEqual(fetched.filter((file) => !firstBuild.has(file)), [], "the first tab fetches only the first build's files");
      await page.evaluate(() => window.secondTab.close());
      await visitQuiz(page, site.url);
      assert.equal(await page.evaluate(() => document.title), "TUPERALOMINA 2", "the next visit");
      // No page uses the first build's copy any more: it goes.
      await waitUntil(page, async () => (await caches.keys()).filter((name) => name.startsWith("site-")).length === 1);
    } finally {
      site.close();
    }
  });

  // A first visit, or a browser that runs no worker: the page asks for the files of its own build by their names,
  // which a host keeps beside the next build's.
  test("a page with no worker, open across a deploy, starts each program with its own build's files only", async () => {
    const site = await servedCopy();
    try {
      site.hold("service_worker.js");
      const asked = [];
      site.server.on("request", (request) => asked.push(new URL(request.url, site.url).pathname.slice(1)));
      const page = await newPage(session);
      await visitQuiz(page, site.url);
      const firstBuild = new Set(readdirSync(site.copy));
      site.newBuild();
      asked.length = 0;
      for (const name of ["sweep1", "sweep2", "sweep3"]) {
        await page.click(`a[href="#${name}"]`);
        await waitUntil(page, (name) => window.tuperalomina.lastRun.name === name, name);
        assert.equal(await exitCode(page), 0, name);
      }
      await page.click('a[href="#quiz"]');
      await waitForLine(page, "3) Ateenassa");
      await page.keyboard.type("1");
      await waitForLine(page, "HEY YOUR RIGHT!");
      assert.deepEqual(
        await page.evaluate(() => [navigator.serviceWorker?.controller ?? null, window.programsOfBuild2 ?? null]),
        [null, null],
        "no worker, and no program of the second build ran",
      );
      assert.ok(asked.length >= 6, `the page asked for the sweeps' files: ${asked.join(", ")}`);
      assert.deepEqual(asked.filter((file) => !firstBuild.has(file)), [], "the page asks only for its own build's files");
    } finally {
      site.close();
    }
  });

  test("a file missing from the copy (the site's storage cleared under a running worker) comes from the network", async () => {
    const site = await servedCopy();
    const glue = siteFileName(site.copy, "sweep1.js");
    try {
      const page = await newPage(session);
      await visitQuiz(page, site.url);
      await waitUntil(page, () => navigator.serviceWorker.controller !== null);
      await page.evaluate(async () => {
        for (const name of await caches.keys()) {
          await caches.delete(name);
        }
      });
      await page.click('a[href="#sweep1"]');
      assert.equal(await exitCode(page), 0);
      assert.deepEqual(
        await page.evaluate(async (glue) => [navigator.serviceWorker.controller !== null, (await caches.match(glue)) ?? null], glue),
        [true, null],
        "answered by the worker, with no copy",
      );
    } finally {
      site.close();
    }
  });

  test("the page runs no script but the site's own files, and takes scripts' text and addresses only through a policy", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    const found = await page.evaluate(() => {
      const script = document.createElement("script");
      let refused = false;
      try {
        script.textContent = "window.inlineScriptRan = true;";
      } catch (error) {
        refused = error instanceof TypeError;
      }
      document.head.append(script);
      return { ran: window.inlineScriptRan ?? false, refused, trustedTypes: "trustedTypes" in window };
    });
    assert.equal(found.ran, false);
    // In the engines that have Trusted Types, the content policy asks for them.
    assert.equal(found.refused, found.trustedTypes);
  });

  test("a registration of the worker that fails is said on the console", async () => {
    const site = await servedCopy();
    try {
      for (const file of ["service_worker.js", "service_worker.js.gz", "service_worker.js.br"]) {
        rmSync(join(site.copy, file));
      }
      const page = await newPage(session, {
        initScript: () => {
          window.warnings = [];
          const warn = console.warn;
          console.warn = (...parts) => {
            window.warnings.push(parts.join(" "));
            warn(...parts);
          };
        },
      });
      await visitQuiz(page, site.url);
      await waitUntil(page, () => window.warnings.some((warning) => warning.startsWith("No copy of the site is kept for use offline: ")));
    } finally {
      site.close();
    }
  });

  test("opened from a file, the page says to serve the folder, and how", async () => {
    const page = await newPage(session);
    await page.goto(pathToFileURL(resolve(siteDir, "index.html")).href);
    await waitUntil(page, () => document.getElementById("status").classList.contains("problem"));
    const status = await page.evaluate(() => document.getElementById("status").textContent);
    assert.match(status, /serve this folder/);
    assert.match(status, /python3 -m http\.server/);
  });
});
