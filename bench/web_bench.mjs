// Figures of the browser build in Debian's Chromium, headless: the bytes a
// first visit transfers, the time from page load to the first question on
// the screen, and the time from a key to its block. Prints; asserts nothing.
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

import { newPage, rightAnswers, siteDir, startBrowser } from "../tests/web/browser.mjs";

const repeats = 10;
const pauseBeforeKeyMs = 100;
// Files a web server sends as they are: already compressed.
const precompressed = new Set([".woff2"]);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// A first visit to #quiz in a fresh context: every file fetched, and when the first question was painted.
async function firstVisit(session) {
  const page = await newPage(session);
  const fetched = [];
  page.on("requestfinished", (request) => fetched.push(new URL(request.url()).pathname));
  await page.goto(`${session.siteUrl}#quiz`);
  // Polled once per animation frame, so the time is that of the frame that shows it.
  const shownAtMs = await page.waitForFunction(
    () => {
      const buffer = window.tuperalomina?.terminal.buffer.active;
      for (let y = 0; buffer && y < buffer.length; ++y) {
        if (buffer.getLine(y).translateToString(true) === "3) Ateenassa") {
          return performance.now();
        }
      }
      return false;
    },
    null,
    { polling: "raf" },
  );
  return { fetched, shownAtMs: await shownAtMs.jsonValue(), page };
}

// Each answer key typed into the terminal, timed in the page: until its block is
// in the terminal's buffer, and until the next frame after that paints it.
function keyToBlockTimes(page, answers) {
  return page.evaluate(async ([answers, pauseBeforeKeyMs]) => {
    const terminal = window.tuperalomina.terminal;
    const buffer = terminal.buffer.active;
    const lineAboveCursor = (above) =>
      buffer.getLine(buffer.baseY + buffer.cursorY - above)?.translateToString(true) ?? "";
    // The next question waits for its key below its options, or the credits wait for Enter.
    const blockShown = (number) =>
      buffer.cursorX === 0 &&
      (number > answers.length
        ? lineAboveCursor(1) === "Made By: VARTEK & Pelmar"
        : lineAboveCursor(6) === `Kysymys ${number}` && lineAboveCursor(1).startsWith("3) "));
    const parsed = [];
    const painted = [];
    for (const [index, key] of [...answers].entries()) {
      // As a person types: the page is idle when the key comes, its last frame painted.
      await new Promise((resolve) => setTimeout(resolve, pauseBeforeKeyMs));
      const start = performance.now();
      const inBuffer = new Promise((resolve) => {
        const listener = terminal.onWriteParsed(() => {
          if (blockShown(index + 2)) {
            listener.dispose();
            resolve();
          }
        });
      });
      terminal.input(key);
      await inBuffer;
      parsed.push(performance.now() - start);
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      painted.push(performance.now() - start);
    }
    return { parsed, painted };
  }, [answers, pauseBeforeKeyMs]);
}

function transferSizes(siteDir, paths) {
  const files = [...new Set(paths)].map((path) => (path === "/" ? "/index.html" : path));
  return files.map((path) => {
    const bytes = readFileSync(siteDir + path);
    const sentAsIs = precompressed.has(path.slice(path.lastIndexOf(".")));
    return {
      name: basename(path),
      raw: bytes.length,
      gzip: sentAsIs ? bytes.length : gzipSync(bytes, { level: 6 }).length,
      brotli: sentAsIs
        ? bytes.length
        : brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
    };
  });
}

const session = await startBrowser();
try {
  const visits = [];
  for (let run = 0; run < repeats; ++run) {
    const visit = await firstVisit(session);
    visits.push(visit);
    if (run < repeats - 1) {
      await visit.page.context().close();
    }
  }
  const sizes = transferSizes(siteDir, visits[0].fetched);
  const kib = (bytes) => (bytes / 1024).toFixed(1).padStart(8);
  console.log("Browser build, Debian's Chromium headless on this machine, served from localhost\n");
  console.log("First visit to #quiz: the files fetched, in KiB (woff2 is sent as it is)");
  console.log(`  ${"file".padEnd(16)} ${"as built".padStart(8)} ${"gzip -6".padStart(8)} ${"brotli".padStart(8)}`);
  for (const file of sizes) {
    console.log(`  ${file.name.padEnd(16)} ${kib(file.raw)} ${kib(file.gzip)} ${kib(file.brotli)}`);
  }
  const total = (key) => sizes.reduce((sum, file) => sum + file[key], 0);
  console.log(`  ${"in all".padEnd(16)} ${kib(total("raw"))} ${kib(total("gzip"))} ${kib(total("brotli"))}\n`);

  const shown = visits.map((visit) => visit.shownAtMs);
  console.log(`Page load (navigation start) to the first question painted, ${repeats} first visits`);
  console.log(`  median ${median(shown).toFixed(1)} ms, best ${Math.min(...shown).toFixed(1)}, worst ${Math.max(...shown).toFixed(1)}\n`);

  const lastPage = visits.at(-1).page;
  const { parsed, painted } = await keyToBlockTimes(lastPage, rightAnswers);
  console.log(`Key to its block, 60 answer keys one at a time, ${pauseBeforeKeyMs} ms apart, timed in the page`);
  console.log(`  in the terminal's buffer     median ${median(parsed).toFixed(2)} ms, worst ${Math.max(...parsed).toFixed(2)} ms`);
  console.log(`  at the next animation frame  median ${median(painted).toFixed(2)} ms, worst ${Math.max(...painted).toFixed(2)} ms`);
} finally {
  await session.close();
}
