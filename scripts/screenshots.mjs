// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The README's pictures, made from the real builds in headless Chromium: the
// page in the middle of a game, and the terminal build's screen as a terminal
// emulator (xterm.js, in a page of its own) shows what the native quiz wrote
// to its pseudo-terminal. Each waits for states, not for time, and for xterm.js's
// scrollbar to have faded out, and Chromium draws whole frames, so that two runs on
// one machine give the same bytes.
// Usage: node scripts/screenshots.mjs OUTPUT_DIR
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { serveSite } from "../web/server/serve.mjs";
import { newPage, openQuiz, rightAnswers, screenLines, startBrowser, waitForLine, waitUntil } from "../tests/web/browser.mjs";

const outputDir = process.argv[2];
const binDir = process.env.BIN_DIR || "build/bin";
const answersShown = 4;
const viewport = { width: 1000, height: 640 };

// Whether `lines` end with question `number` shown whole: its header, then its third option.
function questionShownWhole(lines, number) {
  const header = lines.lastIndexOf(`Kysymys ${number}`);
  return header >= 0 && lines.slice(header).some((line) => line.startsWith("3) "));
}

const escape = String.fromCharCode(0x1b);

// How long the native quiz may take to show a question.
const questionLimitMs = 15000;

// Everything the native quiz writes to an 80x25 pseudo-terminal, each key of `keys` typed
// once its question is shown whole, up to the question after the last.
async function terminalOutput(keys) {
  const command = `stty cols 80 rows 25; exec ${join(binDir, "quiz")}`;
  const quiz = spawn("script", ["-qfec", command, "/dev/null"], { env: { ...process.env, TERM: "xterm-256color" } });
  const chunks = [];
  let changed = () => {};
  quiz.stdout.on("data", (data) => {
    chunks.push(data);
    changed();
  });
  // The lines written so far, without their escape sequences; the last one only once it has ended.
  const lines = () =>
    Buffer.concat(chunks)
      .toString("latin1")
      .split(escape)
      .map((part, index) => (index === 0 ? part : part.replace(/^\[[0-9;?]*[A-Za-z]/, "")))
      .join("")
      .split(/\r?\n/)
      .slice(0, -1);
  const questionShown = (number) =>
    new Promise((resolve, reject) => {
      const limit = setTimeout(() => reject(new Error(`screenshots: the native quiz did not show question ${number}`)), questionLimitMs);
      changed = () => {
        if (questionShownWhole(lines(), number)) {
          clearTimeout(limit);
          resolve();
        }
      };
      quiz.once("error", reject);
      changed();
    });
  try {
    for (let typed = 0; typed < keys.length; ++typed) {
      await questionShown(typed + 1);
      quiz.stdin.write(keys[typed]);
    }
    await questionShown(keys.length + 1);
    return Buffer.concat(chunks);
  } finally {
    quiz.kill();
  }
}

// Waits until the page has drawn, and xterm.js's scrollbars, which fade in when the screen
// scrolls and out a while later, are hidden ("invisible") and have faded out: a picture
// taken during either fade differs from run to run.
async function settled(page) {
  await waitUntil(page, () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))));
  await waitUntil(page, () =>
    [...document.querySelectorAll(".xterm-scrollable-element > .scrollbar")].every(
      (bar) => bar.classList.contains("invisible") && getComputedStyle(bar).opacity === "0",
    ),
  );
}

async function shootPage(session) {
  const page = await openQuiz(session, { viewport });
  await page.keyboard.type(rightAnswers.slice(0, answersShown));
  await waitForLine(page, `Kysymys ${answersShown + 1}`);
  const giveUpAt = Date.now() + questionLimitMs;
  while (!questionShownWhole(await screenLines(page), answersShown + 1)) {
    if (Date.now() > giveUpAt) {
      throw new Error(`screenshots: the page did not show question ${answersShown + 1} whole`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await settled(page);
  await page.driven.screenshot({ path: join(outputDir, "page.png") });
}

async function shootTerminal(session, output) {
  const dir = mkdtempSync(join(tmpdir(), "terminal-shot-"));
  try {
    copyFileSync(new URL("../node_modules/@xterm/xterm/lib/xterm.mjs", import.meta.url), join(dir, "xterm.mjs"));
    copyFileSync(new URL("../node_modules/@xterm/xterm/css/xterm.css", import.meta.url), join(dir, "xterm.css"));
    writeFileSync(
      join(dir, "index.html"),
      `<!doctype html><meta charset="utf-8"><link rel="stylesheet" href="xterm.css">
<style>body { margin: 0; background: #000; } #terminal { padding: 12px; }</style>
<div id="terminal"></div>
<script type="module" src="terminal.mjs"></script>`,
    );
    // A file of its own: the server's content policy allows no inline script.
    writeFileSync(
      join(dir, "terminal.mjs"),
      `import { Terminal } from "./xterm.mjs";
window.emulator = new Terminal({ cols: 80, rows: 25, fontFamily: "DejaVu Sans Mono, monospace", fontSize: 18 });
window.emulator.open(document.getElementById("terminal"));`,
    );
    const { server, url } = await serveSite(dir);
    try {
      const page = await newPage(session, { viewport });
      await page.goto(url);
      await waitUntil(page, () => window.emulator !== undefined);
      await page.evaluate(
        (base64) => new Promise((resolve) => window.emulator.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)), resolve)),
        output.toString("base64"),
      );
      await settled(page);
      const box = await page.evaluate(() => {
        const { width, height } = document.getElementById("terminal").getBoundingClientRect();
        return { x: 0, y: 0, width, height };
      });
      await page.driven.screenshot({ path: join(outputDir, "terminal.png"), clip: box });
    } finally {
      server.close();
    }
  } finally {
    rmSync(dir, { recursive: true });
  }
}

mkdirSync(outputDir, { recursive: true });
const output = await terminalOutput(rightAnswers.slice(0, answersShown));
// Chromium draws again only the part of a frame that changed, and the edges of the controls
// whose colour changed during the game came out a shade apart from run to run: whole frames.
const session = await startBrowser("chromium", {}, ["--disable-partial-raster"]);
try {
  await shootPage(session);
  await shootTerminal(session, output);
} finally {
  await session.close();
}
