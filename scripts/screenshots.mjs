// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The README's pictures, made from the real builds in headless Chromium: the
// page in the middle of a game, and the terminal build's screen as a terminal
// emulator (xterm.js, in a page of its own) shows what the native quiz wrote
// to its pseudo-terminal. Usage: node scripts/screenshots.mjs OUTPUT_DIR
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { serveSite } from "../web/server/serve.mjs";
import { newPage, openQuiz, rightAnswers, startBrowser, waitForLine, waitUntil } from "../tests/web/browser.mjs";

const outputDir = process.argv[2];
const binDir = process.env.BIN_DIR || "build/bin";
const answersShown = 4;
const viewport = { width: 1000, height: 640 };

// Everything the native quiz writes to an 80x25 pseudo-terminal while `keys` are typed one by one.
function terminalOutput(keys) {
  const command = `stty cols 80 rows 25; exec ${join(binDir, "quiz")}`;
  const quiz = spawn("script", ["-qfec", command, "/dev/null"], { env: { ...process.env, TERM: "xterm-256color" } });
  const chunks = [];
  quiz.stdout.on("data", (data) => chunks.push(data));
  return new Promise((resolve, reject) => {
    quiz.once("error", reject);
    let typed = 0;
    const typeNext = setInterval(() => {
      if (typed < keys.length) {
        quiz.stdin.write(keys[typed++]);
      } else {
        clearInterval(typeNext);
        quiz.kill();
        resolve(Buffer.concat(chunks));
      }
    }, 300);
  });
}

async function shootPage(session) {
  const page = await openQuiz(session, { viewport });
  await page.keyboard.type(rightAnswers.slice(0, answersShown));
  await waitForLine(page, `Kysymys ${answersShown + 1}`);
  await waitUntil(page, () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))));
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
      await waitUntil(page, () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))));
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
const session = await startBrowser();
try {
  await shootPage(session);
  await shootTerminal(session, output);
} finally {
  await session.close();
}
