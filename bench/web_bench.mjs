// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Figures of the browser build, as a user meets them: in Debian's Chromium,
// headless, the bytes a first visit puts on the wire until the first question
// shows (the time to it is first_question_bench.mjs's, beside its floor); in the engine
// BROWSER names (chromium, the default, firefox or webkit), the time from a
// key's event (a real input event: CDP, WebDriver BiDi or WebDriver) to the
// frame that draws its block, beside a floor page that draws the same blocks
// as soon as a page can; and Lighthouse's performance score of the landing
// page, mobile and desktop, in Chromium. Prints; asserts nothing.
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";

import { engine, newPage, rightAnswers, startBrowser, waitForLine, waitUntil } from "../tests/web/browser.mjs";

const lighthouseRuns = 5;
const lighthouseMetrics = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "cumulative-layout-shift", "speed-index"];
const pauseBeforeKeyMs = 100;
// Rounds of the 60 answers, each on fresh pages: where in the frame a key comes is chance, and
// 60 keys leave a millisecond or two of it in a median.
const rounds = 5;
// WebKitWebDriver has one page at a time: there the two pages take their keys one after the other.
const interleaved = engine !== "webkit";

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function mean(values) {
  return values.reduce((sum, value) => sum + value, 0) / values.length;
}

function percentile90(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.ceil(0.9 * sorted.length) - 1];
}

// The bytes the server writes for each answer, headers and all, in the order answered.
function countBytesOnTheWire(server) {
  const sent = [];
  server.on("request", (request, response) => {
    const socket = request.socket;
    const before = socket.bytesWritten;
    response.on("finish", () =>
      sent.push({ path: new URL(request.url, "http://localhost").pathname, bytes: socket.bytesWritten - before, atMs: Date.now() }),
    );
  });
  return sent;
}

// Run in each new document before the page's scripts: the time of the first
// animation frame that starts with the first question in the screen's rows,
// which were drawn into the frame before it; what was sent until then is the
// first question's.
function timeFirstQuestion() {
  const look = (frameTime) => {
    const rows = document.querySelector(".xterm-rows");
    if (rows && [...rows.children].some((row) => row.textContent.trimEnd() === "3) Ateenassa")) {
      window.firstQuestionShownMs = frameTime;
    } else {
      requestAnimationFrame(look);
    }
  };
  requestAnimationFrame(look);
}

async function firstVisit(session, sent) {
  const page = await newPage(session, { initScript: timeFirstQuestion });
  sent.length = 0;
  await page.goto(`${session.siteUrl}#quiz`, { waitForLoad: false });
  const shownMs = await waitUntil(page, () => window.firstQuestionShownMs);
  const shownAt = (await page.evaluate(() => performance.timeOrigin)) + shownMs;
  // What the service worker fetches for its copy of the site, after the load.
  await waitUntil(page, () => navigator.serviceWorker?.ready.then(() => true));
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.close();
  return {
    untilQuestion: sent.filter((answer) => answer.atMs <= shownAt),
    afterwards: sent.filter((answer) => answer.atMs > shownAt),
  };
}

async function firstVisitFigures(session) {
  const { untilQuestion, afterwards } = await firstVisit(session, countBytesOnTheWire(session.server));
  const kib = (bytes) => (bytes / 1024).toFixed(1).padStart(7);
  const sum = (answers) => answers.reduce((total, { bytes }) => total + bytes, 0);
  console.log("First visit to #quiz: bytes on the wire (headers and bodies, as the server sent them), in KiB");
  for (const { path, bytes } of untilQuestion) {
    console.log(`  ${path.padEnd(28)} ${kib(bytes)}`);
  }
  console.log(`  ${"until the first question".padEnd(28)} ${kib(sum(untilQuestion))}`);
  console.log(`  ${"then the service worker's".padEnd(28)} ${kib(sum(afterwards))}  (${afterwards.length} answers)\n`);
}

// Lighthouse's performance score, an estimate from one load's trace: each run's, and the
// metrics it is made of in the median run.
async function lighthouseFigures(session) {
  console.log(`Lighthouse's performance score of the landing page, ${lighthouseRuns} runs of each preset`);
  for (const [preset, config] of [
    ["mobile", undefined],
    ["desktop", desktopConfig],
  ]) {
    const runs = [];
    for (let run = 0; run < lighthouseRuns; ++run) {
      const context = await session.browser.browser.createBrowserContext();
      const { lhr } = await lighthouse(session.siteUrl, { logLevel: "error" }, config, await context.newPage());
      await context.close();
      runs.push(lhr);
    }
    runs.sort((a, b) => a.categories.performance.score - b.categories.performance.score);
    const middle = runs[Math.floor(runs.length / 2)];
    console.log(`  ${preset.padEnd(8)} ${runs.map((lhr) => Math.round(100 * lhr.categories.performance.score)).join(", ")}`);
    console.log(`    median run: ${lighthouseMetrics.map((id) => `${id} ${middle.audits[id].displayValue}`).join(", ")}`);
  }
  console.log("");
}

// The quiz's output from its start, in blocks: what it writes before its first wait, then each
// answer key's block, typed one at a time; from the run's write and wait events.
async function quizBlocks(session) {
  const page = await newPage(session);
  await page.goto(session.siteUrl);
  await waitForLine(page, "Press Enter to start the quiz.");
  await page.evaluate(() => {
    window.blocks = [[]];
    window.tuperalomina.addEventListener(
      "run",
      ({ detail: { run } }) => {
        run.addEventListener("write", ({ detail }) => window.blocks.at(-1).push(...detail.bytes));
        run.addEventListener("wait", () => window.blocks.push([]));
      },
      { once: true },
    );
  });
  await page.keyboard.press("Enter");
  for (const [index, key] of [...rightAnswers].entries()) {
    await waitUntil(page, (count) => window.blocks.length > count, index + 1);
    await page.keyboard.press(key);
  }
  await waitUntil(page, (count) => window.blocks.length > count, rightAnswers.length + 1);
  const blocks = await page.evaluate(() => window.blocks.slice(0, -1));
  await page.close();
  return blocks;
}

// The floor: the landing page's terminal (the same xterm.js, renderer, font, options and layout)
// showing the quiz's first screen, and writing each key's block from onData at once, in one write.
async function floorPage(session, [firstScreen, ...keyBlocks]) {
  const page = await newPage(session);
  await page.goto(session.siteUrl);
  await waitForLine(page, "Press Enter to start the quiz.");
  await page.evaluate(
    ([firstScreen, keyBlocks]) => {
      const { terminal } = window.tuperalomina;
      terminal.reset();
      terminal.write(Uint8Array.from(firstScreen));
      let next = 0;
      terminal.onData(() => terminal.write(Uint8Array.from(keyBlocks[next++])));
    },
    [firstScreen, keyBlocks],
  );
  await waitForLine(page, "3) Ateenassa");
  return page;
}

async function quizPage(session) {
  const page = await newPage(session);
  await page.goto(`${session.siteUrl}#quiz`);
  await waitForLine(page, "3) Ateenassa");
  return page;
}

// Arms the page for answer key `index`: the times of its key event, its handler, its block
// complete in the terminal's buffer and drawn into the screen's rows, and the start of the
// first frame after the event and of the frame that drew the block.
function armForKey([index, count]) {
  const { terminal } = window.tuperalomina;
  const buffer = terminal.buffer.active;
  const marks = {};
  window.keyMarks = marks;
  const lineAboveCursor = (above) => buffer.getLine(buffer.baseY + buffer.cursorY - above)?.translateToString(true) ?? "";
  // The next question waits for its key below its options, or the credits wait for Enter.
  const blockInBuffer = () =>
    buffer.cursorX === 0 &&
    (index + 1 === count
      ? lineAboveCursor(1) === "Made By: VARTEK & Pelmar"
      : lineAboveCursor(6) === `Kysymys ${index + 2}` && lineAboveCursor(1).startsWith("3) "));
  const onKeyDown = (event) => {
    marks.event ??= event.timeStamp;
    if (marks.handler === undefined) {
      marks.handler = performance.now();
      requestAnimationFrame((frameTime) => (marks.firstFrame = frameTime));
    }
  };
  window.addEventListener("keydown", onKeyDown, true);
  const disposables = [
    terminal.onWriteParsed(() => {
      if (marks.parsed === undefined && blockInBuffer()) {
        marks.parsed = performance.now();
      }
    }),
    // Rendering runs in an animation frame callback, where the timeline's time is the frame's.
    terminal.onRender(() => {
      if (marks.parsed !== undefined && marks.frame === undefined) {
        marks.drawn = performance.now();
        marks.frame = document.timeline.currentTime;
        window.removeEventListener("keydown", onKeyDown, true);
        disposables.forEach((disposable) => disposable.dispose());
      }
    }),
  ];
}

async function timeKey(page, index) {
  await page.driven?.bringToFront();
  await page.evaluate(armForKey, [index, rightAnswers.length]);
  // As a person types: the page is idle when the key comes, its last frame painted.
  await new Promise((resolve) => setTimeout(resolve, pauseBeforeKeyMs));
  await page.keyboard.press(rightAnswers[index]);
  return waitUntil(page, () => window.keyMarks.frame !== undefined && window.keyMarks.firstFrame !== undefined && window.keyMarks);
}

// Each answer key's marks in the quiz and in the floor page; in turns, which goes first alternating.
async function keyTimes(session, blocks) {
  const times = { ours: [], floor: [] };
  const open = { ours: () => quizPage(session), floor: () => floorPage(session, blocks) };
  for (let round = 0; round < rounds; ++round) {
    if (interleaved) {
      const pages = { ours: await open.ours(), floor: await open.floor() };
      for (let index = 0; index < rightAnswers.length; ++index) {
        for (const which of index % 2 ? ["floor", "ours"] : ["ours", "floor"]) {
          times[which].push(await timeKey(pages[which], index));
        }
      }
      await Promise.all(Object.values(pages).map((page) => page.close()));
    } else {
      for (const which of ["ours", "floor"]) {
        const page = await open[which]();
        for (let index = 0; index < rightAnswers.length; ++index) {
          times[which].push(await timeKey(page, index));
        }
        await page.close();
      }
    }
  }
  return times;
}

function printKeyTimes({ ours, floor }) {
  const spans = (marks, from, to) => marks.map((mark) => mark[to] - mark[from]);
  const inFirstFrame = (marks) => marks.filter((mark) => mark.frame === mark.firstFrame).length / marks.length;
  const percent = (share) => `${(100 * share).toFixed(0).padStart(3)} %`;
  const row = (name, values) => `  ${name.padEnd(36)}${values.map((value) => value.padStart(10)).join("")}`;
  const ms = (value) => value.toFixed(2);
  console.log(
    `Key to its block drawn, and the share drawn in the first frame after the key: ${ours.length} answer keys ` +
      `(${rounds} rounds of the quiz on fresh pages), ${pauseBeforeKeyMs} ms apart, ` +
      (interleaved ? "the quiz and the floor page in turn" : "the quiz's, then the floor page's") +
      "; timed in the page (ms)",
  );
  console.log("  the floor page writes each block from xterm.js's onData at once, in one write");
  // Where in its frame a key comes is chance: the mean settles sooner than the median.
  console.log(row("", ["median", "p90", "mean", "1st frame"]));
  for (const [name, marks] of [["quiz", ours], ["floor page", floor]]) {
    const total = spans(marks, "event", "drawn");
    console.log(row(name, [ms(median(total)), ms(percentile90(total)), ms(mean(total)), percent(inFirstFrame(marks))]));
  }
  const ratio = (statistic) => (statistic(spans(ours, "event", "drawn")) / statistic(spans(floor, "event", "drawn"))).toFixed(2);
  console.log(row("ratio of the quiz to the floor", [ratio(median), ratio(percentile90), ratio(mean), ""]));
  console.log("Where the time goes, medians (ms)");
  console.log(row("", ["quiz", "floor"]));
  for (const [name, from, to] of [
    ["key event to its handler", "event", "handler"],
    ["handler to the block in the buffer", "handler", "parsed"],
    ["block in the buffer to drawn", "parsed", "drawn"],
  ]) {
    console.log(row(`  ${name}`, [ms(median(spans(ours, from, to))), ms(median(spans(floor, from, to)))]));
  }
}

const session = await startBrowser();
try {
  const version = engine === "webkit" ? "WebKitGTK" : await session.browser.browser.version();
  console.log(`Browser build in ${version}, headless, served by web/server/serve.mjs on localhost\n`);
  if (engine === "chromium") {
    await firstVisitFigures(session);
    await lighthouseFigures(session);
  }
  printKeyTimes(await keyTimes(session, await quizBlocks(session)));
} finally {
  await session.close();
}
