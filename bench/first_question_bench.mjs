// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The time from navigation to the first frame that shows the quiz's first question, at a
// first visit, in each engine (Debian's Chromium and Firefox ESR, WebKitGTK), beside its
// floor: the same page showing the same screen with no program. The floor page is the
// site's page with its boot.js, style, font and screen (web/screen.mjs, opened as the page
// opens it), whose only module writes the quiz's first screen, as the quiz wrote it, in one
// write once the screen is open. Both are served from a copy of the site, with a classic
// script first in their head, before the page's own, that looks once a frame for the
// question in the screen's rows and marks when the screen is open, the run starts and the
// program first writes. The quiz and the floor take turns, each visit on a fresh page.
// BENCH_OTHER_SITES, site folders separated by colons (an earlier commit's build-web/site,
// say), adds each one's quiz as a row beside the floor, its visits taken in turn with the others'.
// Prints; asserts nothing.
import { build } from "esbuild";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { precompress } from "../web/tools/precompress.mjs";
import { serveSite } from "../web/server/serve.mjs";
import { engines, newPage, siteDir, startBrowser, waitUntil } from "../tests/web/browser.mjs";

// A visit lands its question in one frame or the next, by chance: ten leave a frame of it in a median.
const visits = 20;
const benchDir = dirname(fileURLToPath(import.meta.url));
const marksScript = "first_question_marks.js";
const otherSites = (process.env.BENCH_OTHER_SITES ?? "").split(":").filter(Boolean);

// Run first in both pages: the marks, on performance.now(), of the screen open (the page's test
// interface set, or the floor's own mark), the run's start, the program's first write and first wait,
// the bytes it wrote until that wait (the first screen), and the frame that first shows the question.
function markFirstQuestion() {
  const marks = (window.firstQuestionMarks = { firstScreen: [] });
  let testInterface;
  Object.defineProperty(window, "tuperalomina", {
    configurable: true,
    get: () => testInterface,
    set(value) {
      testInterface = value;
      marks.screenOpen = performance.now();
      value.addEventListener(
        "run",
        ({ detail: { run } }) => {
          marks.runStart = performance.now();
          run.addEventListener("write", ({ detail }) => {
            marks.firstWrite ??= performance.now();
            if (marks.firstWait === undefined) {
              marks.firstScreen.push(...detail.bytes);
            }
          });
          run.addEventListener("wait", () => (marks.firstWait ??= performance.now()));
        },
        { once: true },
      );
    },
  });
  const look = (frameTime) => {
    const rows = document.querySelector(".xterm-rows");
    if (rows && [...rows.children].some((row) => row.textContent.trimEnd() === "3) Ateenassa")) {
      marks.shown = frameTime;
    } else {
      requestAnimationFrame(look);
    }
  };
  requestAnimationFrame(look);
}

// The floor page's module: the page's screen, opened as app.js opens it, and the first screen in one write.
const floorModule = (firstScreen) => `
import { Screen } from "../web/screen.mjs";
const screen = new Screen(document.getElementById("terminal"), document.getElementById("contrast-switch"));
window.firstQuestionMarks.screenOpen = performance.now();
window.firstQuestionMarks.firstWrite = performance.now();
screen.terminal.write(Uint8Array.from(${JSON.stringify(firstScreen)}));
screen.terminal.focus();
`;

// Writes a file into the copy with its precompressed copies, as the build does the site's.
function writeSiteFile(site, name, text) {
  const path = join(site.copy, name);
  writeFileSync(path, text);
  precompress(path);
}

// A copy of the site folder `dir`, served on a port of its own.
async function servedCopy(dir) {
  const copy = mkdtempSync(join(tmpdir(), "first-question-"));
  cpSync(dir, copy, { recursive: true });
  const { server, url } = await serveSite(copy);
  return {
    dir,
    copy,
    url,
    close() {
      server.close();
      rmSync(copy, { recursive: true, force: true });
    },
  };
}

// The copy's page with the marks first in its head; the floor's with its module in place of app.js.
async function writePages(site, firstScreen) {
  const page = readFileSync(join(site.dir, "index.html"), "utf8").replace("<head>", `<head>\n<script src="${marksScript}"></script>`);
  writeSiteFile(site, marksScript, `(${markFirstQuestion})();\n`);
  writeSiteFile(site, "index.html", page);
  if (firstScreen) {
    const floor = await build({
      stdin: { contents: floorModule(firstScreen), resolveDir: benchDir },
      alias: { "build-facts": resolve(dirname(siteDir), "web/build_facts.mjs") },
      bundle: true,
      format: "esm",
      minify: true,
      write: false,
      logLevel: "warning",
    });
    writeSiteFile(site, "floor.js", floor.outputFiles[0].text);
    writeSiteFile(site, "floor.html", page.replace(/src="app\.[0-9a-f]+\.js"/, 'src="floor.js"'));
  }
}

// A first visit on a fresh page: its marks, once the question shows.
async function visit(session, url) {
  const page = await newPage(session);
  try {
    // The marks are the page's own clock's, so waiting for the load here changes none of them;
    // Firefox's driver, asked before the load, keeps asking the blank page that was there.
    await page.goto(url);
    return await waitUntil(page, () => window.firstQuestionMarks?.shown !== undefined && window.firstQuestionMarks, null, 60000);
  } finally {
    await page.close();
  }
}

// The marks of each page's visits: the quiz's, the floor's, then each other site's quiz's. In each
// round every page is visited once, the order turned by one a round (for two: two of one, then two of the other).
async function engineFigures(which) {
  const session = await startBrowser(which);
  const sites = [];
  try {
    for (const dir of [siteDir, ...otherSites]) {
      sites.push(await servedCopy(dir));
      await writePages(sites.at(-1), null);
    }
    const [site, ...others] = sites;
    const { firstScreen } = await visit(session, `${site.url}#quiz`);
    await writePages(site, firstScreen);
    const pages = [`${site.url}#quiz`, `${site.url}floor.html`, ...others.map((other) => `${other.url}#quiz`)];
    const marks = pages.map(() => []);
    for (let round = 0; round < visits; ++round) {
      for (let turn = 0; turn < pages.length; ++turn) {
        const page = (turn + round) % pages.length;
        marks[page].push(await visit(session, pages[page]));
      }
    }
    return marks;
  } finally {
    sites.forEach((site) => site.close());
    await session.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The name of other site `index`'s rows.
const otherName = (index) => `other ${index + 1}`;
const row = (name, values) => `  ${name.padEnd(10)}${values.map((value) => String(value).padStart(12)).join("")}`;
console.log(
  `First question: navigation to the first frame that shows it, at a first visit from a local server, ` +
    `the quiz and its floor (the page showing the same screen with no program) in turn, ${visits} visits of each; medians (ms)`,
);
otherSites.forEach((dir, index) => console.log(`  ${otherName(index)}: the quiz of ${dir}`));
console.log(row("", ["quiz", "floor", "ratio", "screen open", "run start", "1st write", "floor write"]));
for (const engine of engines) {
  const [quiz, floor, ...others] = await engineFigures(engine);
  const at = (marks, name) => median(marks.map((mark) => mark[name]));
  const ms = (value) => value.toFixed(1);
  for (const [name, marks] of [[engine, quiz], ...others.map((marks, index) => [`  ${otherName(index)}`, marks])]) {
    console.log(
      row(name, [
        ms(at(marks, "shown")),
        ms(at(floor, "shown")),
        (at(marks, "shown") / at(floor, "shown")).toFixed(2),
        ms(at(marks, "screenOpen")),
        ms(at(marks, "runStart")),
        ms(at(marks, "firstWrite")),
        ms(at(floor, "firstWrite")),
      ]),
    );
  }
}
