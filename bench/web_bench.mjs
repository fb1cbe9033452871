// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Figures of the browser build in Debian's Chromium, headless, as a user meets
// them: the bytes a first visit puts on the wire, the time from navigation to
// the frame that first shows the first question, and the time from a key's
// event (a real input event, CDP Input.dispatchKeyEvent) to the frame that
// shows its block, with where that time goes. Prints; asserts nothing.
import { newPage, rightAnswers, startBrowser, waitUntil } from "../tests/web/browser.mjs";

const visits = 10;
const pauseBeforeKeyMs = 100;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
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
// which were drawn into the frame before it.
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
  return {
    page,
    shownMs,
    untilQuestion: sent.filter((answer) => answer.atMs <= shownAt),
    afterwards: sent.filter((answer) => answer.atMs > shownAt),
  };
}

// Arms the page for answer key `index`: the times of its key event, its
// handling, its bytes in the program's queue and taken by the program, its
// block in the terminal's buffer, drawn into the rows, and the next frame.
function armForKey([index, count]) {
  const { terminal, lastRun: run } = window.tuperalomina;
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
  const disposables = [];
  const onKeyDown = (event) => {
    marks.event ??= event.timeStamp;
    if (marks.handler === undefined) {
      marks.handler = performance.now();
      requestAnimationFrame((frameTime) => (marks.frameAfterKey = frameTime));
    }
  };
  window.addEventListener("keydown", onKeyDown, true);
  const { type } = run;
  run.type = (bytes) => {
    marks.queued ??= performance.now();
    return type.call(run, bytes);
  };
  const { take } = run.keys;
  run.keys.take = (capacity) => {
    const bytes = take.call(run.keys, capacity);
    if (bytes.length > 0) {
      marks.taken ??= performance.now();
    }
    return bytes;
  };
  disposables.push(
    terminal.onWriteParsed(() => {
      if (marks.parsed === undefined && blockInBuffer()) {
        marks.parsed = performance.now();
      }
    }),
    terminal.onRender(() => {
      if (marks.parsed !== undefined && marks.drawn === undefined) {
        marks.drawn = performance.now();
        requestAnimationFrame((frameTime) => {
          marks.frame = frameTime;
          window.removeEventListener("keydown", onKeyDown, true);
          run.type = type;
          run.keys.take = take;
          disposables.forEach((disposable) => disposable.dispose());
        });
      }
    }),
  );
}

async function keyTimes(page, answers) {
  const times = [];
  for (const [index, key] of [...answers].entries()) {
    await page.evaluate(armForKey, [index, answers.length]);
    // As a person types: the page is idle when the key comes, its last frame painted.
    await new Promise((resolve) => setTimeout(resolve, pauseBeforeKeyMs));
    // puppeteer-core's key press is CDP's Input.dispatchKeyEvent, keyDown then keyUp.
    await page.keyboard.press(key);
    times.push(await waitUntil(page, () => window.keyMarks.frame !== undefined && window.keyMarks));
  }
  return times;
}

const session = await startBrowser();
try {
  const sent = countBytesOnTheWire(session.server);
  const results = [];
  for (let visit = 0; visit < visits; ++visit) {
    const result = await firstVisit(session, sent);
    results.push(result);
    if (visit < visits - 1) {
      await result.page.close();
    }
  }
  const kib = (bytes) => (bytes / 1024).toFixed(1).padStart(7);
  const sum = (answers) => answers.reduce((total, { bytes }) => total + bytes, 0);
  const { untilQuestion, afterwards } = results[0];
  console.log(`Browser build, Debian's Chromium ${await session.browser.browser.version()} headless, served by web/serve.mjs on localhost\n`);
  console.log("First visit to #quiz: bytes on the wire (headers and bodies, as the server sent them), in KiB");
  for (const { path, bytes } of untilQuestion) {
    console.log(`  ${path.padEnd(28)} ${kib(bytes)}`);
  }
  console.log(`  ${"until the first question".padEnd(28)} ${kib(sum(untilQuestion))}`);
  console.log(`  ${"then the service worker's".padEnd(28)} ${kib(sum(afterwards))}  (${afterwards.length} answers)\n`);

  const shown = results.map((result) => result.shownMs);
  console.log(`Navigation to the first frame that shows the first question, timed in the page, ${visits} first visits`);
  console.log(`  median ${median(shown).toFixed(1)} ms, best ${Math.min(...shown).toFixed(1)}, worst ${Math.max(...shown).toFixed(1)}\n`);

  const times = await keyTimes(results.at(-1).page, rightAnswers);
  const stages = [
    ["key event to its handler", "event", "handler"],
    ["handler to the program's queue", "handler", "queued"],
    ["queue to the program taking it", "queued", "taken"],
    ["handler to the next frame's start", "handler", "frameAfterKey"],
    ["next frame's start to the program", "frameAfterKey", "taken"],
    ["program to its block in the buffer", "taken", "parsed"],
    ["buffer to the block drawn in the rows", "parsed", "drawn"],
    ["drawn to the next frame's start", "drawn", "frame"],
    ["key event to the frame that draws its block", "event", "drawn"],
    ["key event to the frame after it", "event", "frame"],
  ];
  console.log(`Key to its block: ${times.length} answer keys as CDP key events, ${pauseBeforeKeyMs} ms apart, timed in the page (ms)`);
  for (const [name, from, to] of stages) {
    const spans = times.map((marks) => marks[to] - marks[from]);
    console.log(`  ${name.padEnd(44)} median ${median(spans).toFixed(2).padStart(6)}, worst ${Math.max(...spans).toFixed(2).padStart(6)}`);
  }
} finally {
  await session.close();
}
