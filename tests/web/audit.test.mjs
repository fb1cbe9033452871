// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page in the standard audits: Lighthouse with its desktop and mobile settings (its
// categories but performance, and the performance audits that judge files, not times), axe-core's rules on the landing page, the quiz mid-game and a sweep,
// and what installing the site and a browser's developer tools ask of its files.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { describe, test } from "node:test";
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";

import { can, engine, exitCode, newPage, openQuiz, siteDir, useBrowser, waitForLine } from "./browser.mjs";

const session = useBrowser();
// Phones' pages: a touch screen, which Firefox has only from its launch.
const phones = useBrowser({ touch: true });
// axe-core as one expression that installs window.axe, for any engine's driver to evaluate.
const axeSource = createRequire(import.meta.url)("axe-core").source;

// Lighthouse's categories that judge the page itself. Its performance score is an estimate from the
// timing of one load, a figure of the machine as much as of the page: `make bench` prints it.
const categories = ["accessibility", "best-practices", "seo"];
// The performance category's pass/fail audits that judge the site's files and markup, not times.
const performanceAudits = [
  "uses-text-compression",
  "unminified-css",
  "unminified-javascript",
  "duplicated-javascript",
  "uses-long-cache-ttl",
  "font-display",
  "viewport",
  "no-document-write",
  "uses-passive-event-listeners",
  "unsized-images",
  "bf-cache",
];

// Lighthouse's audit of the landing page in a fresh browser context: each category's score, the
// audits that lost it points, and the scores of the performance audits above.
async function lighthouseReport(config) {
  const context = await session.browser.browser.createBrowserContext();
  try {
    const { lhr } = await lighthouse(session.siteUrl, { logLevel: "error" }, config, await context.newPage());
    const scores = Object.fromEntries(categories.map((id) => [id, lhr.categories[id].score]));
    const lost = categories.flatMap((id) =>
      lhr.categories[id].auditRefs
        .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score < 1)
        .map((ref) => `${id}: ${ref.id} ${lhr.audits[ref.id].score} ${lhr.audits[ref.id].displayValue ?? ""}`),
    );
    const performance = Object.fromEntries(performanceAudits.map((id) => [id, lhr.audits[id].score]));
    return { scores, lost, performance };
  } finally {
    await context.close();
  }
}

// axe-core's violations on the page as it is now, and the findings it leaves for review, one
// line each with the elements. Left for review: the colour contrast of the screen's cells, which
// axe cannot tell under the terminal's layers (the palette's unit test computes it).
async function axeFindings(page) {
  await page.evaluateScript(axeSource);
  return page.evaluate(async () => {
    const { violations, incomplete } = await window.axe.run(document);
    const line = (kind) => ({ id, nodes }) => `${kind} ${id}: ${nodes.map((node) => node.target.join(" ")).join(", ")}`;
    return [
      ...violations.map(line("violation")),
      ...incomplete.filter(({ id }) => id !== "color-contrast").map(line("to review")),
    ];
  });
}

// The width and height a PNG file's header gives.
function pngSize(file) {
  const bytes = readFileSync(join(siteDir, file));
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe("the standard audits", () => {
  const noLighthouse = engine !== "chromium" && "Lighthouse drives Chromium only";
  for (const [preset, config] of [
    ["mobile", undefined],
    ["desktop", desktopConfig],
  ]) {
    test(`Lighthouse with its ${preset} settings scores 100 in ${categories.join(", ")}, and its performance audits of the files pass`, { skip: noLighthouse }, async () => {
      const { scores, lost, performance } = await lighthouseReport(config);
      assert.deepEqual(scores, Object.fromEntries(categories.map((id) => [id, 1])), lost.join("\n"));
      assert.deepEqual(performance, Object.fromEntries(performanceAudits.map((id) => [id, 1])));
    });
  }

  for (const { size, viewport } of [
    { size: "desktop", viewport: { width: 1280, height: 800, phone: false } },
    { size: "phone", viewport: { width: 390, height: 844, phone: true } },
  ]) {
    const skip = viewport.phone && !can.phone && `${engine} has no touch screen on Xvfb`;
    const pages = viewport.phone ? phones : session;
    const places = [
      ["the landing page", async () => {
        const page = await newPage(pages, { viewport });
        await page.goto(pages.siteUrl);
        await waitForLine(page, "Press Enter to start the quiz.");
        return page;
      }],
      ["the quiz mid-game", async () => {
        const page = await openQuiz(pages, { viewport });
        await page.keyboard.type("1x2");
        await waitForLine(page, "Kysymys 4");
        return page;
      }],
      ["a sweep that has played", async () => {
        const page = await newPage(pages, { viewport });
        await page.goto(`${pages.siteUrl}#sweep2`);
        assert.equal(await exitCode(page), 0);
        return page;
      }],
    ];
    for (const [place, open] of places) {
      test(`axe-core finds no violation on ${place}, ${size} size, and nothing to review but the screen's contrast`, { skip }, async () => {
        assert.deepEqual(await axeFindings(await open()), []);
      });
    }
  }

  test("the manifest has an id, and PNG icons of 192 and 512 px and a maskable one, each of the size it names", () => {
    const manifest = JSON.parse(readFileSync(join(siteDir, "manifest.webmanifest"), "utf8"));
    assert.equal(typeof manifest.id, "string");
    const pngs = manifest.icons.filter((icon) => icon.type === "image/png");
    for (const icon of pngs) {
      assert.equal(pngSize(icon.src).join("x"), icon.sizes, icon.src);
    }
    const sizes = (purpose) => pngs.filter((icon) => icon.purpose.split(" ").includes(purpose)).map((icon) => icon.sizes);
    assert.deepEqual(sizes("any"), ["192x192", "512x512"]);
    assert.deepEqual(sizes("maskable"), ["512x512"]);
  });

  test("the maskable icon has only its blue outside the middle circle of 80 %, which every mask keeps", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    const outside = await page.evaluate(async () => {
      const image = new Image();
      image.src = "icon-maskable-512.png";
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const { data, width, height } = context.getImageData(0, 0, image.width, image.height);
      const colours = new Set();
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          if (Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > 0.4 * width) {
            colours.add(Array.from(data.subarray(4 * (y * width + x), 4 * (y * width + x) + 4)).join(","));
          }
        }
      }
      return [...colours];
    });
    assert.deepEqual(outside, ["0,0,170,255"]);
  });

  test("every source map that a script or style of the site names is on the site", () => {
    const files = readdirSync(siteDir);
    const named = files
      .filter((file) => /\.(m?js|css)$/.test(file))
      .flatMap((file) => [...readFileSync(join(siteDir, file), "utf8").matchAll(/[#@] sourceMappingURL=(\S+)/g)].map((match) => match[1]));
    assert.deepEqual(named.filter((map) => !files.includes(map)), []);
  });
});
