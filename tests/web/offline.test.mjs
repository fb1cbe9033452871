// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page as an installable, offline site: its manifest, its service worker
// with the copy of the site, and what it says when opened from a file.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { describe, test } from "node:test";

import { serveSite } from "../../web/serve.mjs";
import { can, engine, newPage, openQuiz, siteDir, useBrowser, waitForLine, waitUntil } from "./browser.mjs";

const session = useBrowser();
const noOffline = `${engine}'s driver cannot cut the network off`;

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
      icons: [[200, "image/svg+xml", "image/svg+xml"]],
    });
  });

  test("the service worker keeps every file of the site", () => {
    const source = readFileSync(join(siteDir, "service_worker.js"), "utf8");
    const kept = JSON.parse(source.match(/const siteFiles = (\[[^\]]*\]);/)[1].replace(/,\s*\]/, "]"));
    const files = readdirSync(siteDir).filter((file) => !/\.(gz|br)$/.test(file) && file !== "service_worker.js");
    assert.deepEqual(kept.filter((file) => file !== "./").sort(), files.sort());
  });

  test("after a first visit the quiz plays with no network", { skip: !can.goOffline && noOffline }, async () => {
    const page = await openQuiz(session);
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

  test("a new build served is used at the next visit, and its copy kept for use with no network", async (t) => {
    const copy = mkdtempSync(join(tmpdir(), "site-copy-"));
    cpSync(siteDir, copy, { recursive: true });
    const { server, url } = await serveSite(copy);
    const page = await newPage(session);
    // Between two visits to one address, another address, so that the page loads anew.
    const visit = async () => {
      await page.goto(`${url}icon.svg`);
      await page.goto(`${url}index.html#quiz`);
      await waitForLine(page, "3) Ateenassa");
      return page.evaluate(() => document.title);
    };
    try {
      assert.equal(await visit(), "TUPERALOMINA");
      await waitUntil(page, () => navigator.serviceWorker.controller !== null);
      const indexHtml = join(copy, "index.html");
      writeFileSync(indexHtml, readFileSync(indexHtml, "utf8").replace("<title>TUPERALOMINA</title>", "<title>TUPERALOMINA 2</title>"));
      rmSync(`${indexHtml}.gz`);
      rmSync(`${indexHtml}.br`);
      assert.equal(await visit(), "TUPERALOMINA 2", "the new build, online");
      if (!can.goOffline) {
        t.skip(`${noOffline}: the new build was checked online only`);
        return;
      }
      await page.setOffline(true);
      assert.equal(await visit(), "TUPERALOMINA 2", "the new build, offline");
      await page.setOffline(false);
    } finally {
      server.close();
      rmSync(copy, { recursive: true });
    }
  });

  test("the page runs no script but the site's own files", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    const ran = await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.inlineScriptRan = true;";
      document.head.append(script);
      return window.inlineScriptRan ?? false;
    });
    assert.equal(ran, false);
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
