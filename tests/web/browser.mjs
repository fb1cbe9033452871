// The browser tests' fixture: the built site served on localhost, Debian's
// Chromium driven headless by playwright-core, and the page's terminal read
// back cell by cell through xterm.js's buffer.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import assert from "node:assert/strict";
import { after, afterEach, before } from "node:test";
import { chromium } from "playwright-core";

import { serveSite } from "../../web/serve.mjs";

const projectDir = new URL("../..", import.meta.url).pathname;
// Where `make web` and `make build` put their output; the Makefile passes them.
export const siteDir = process.env.SITE_DIR || join(projectDir, "build-web/site");
const binDir = process.env.BIN_DIR || join(projectDir, "build/bin");

// ANSI palette indexes as xterm.js reports them, for the PC colours the quiz uses.
export const colour = {
  red: 1, green: 2, blue: 4, lightGreen: 10, yellow: 11, lightBlue: 12, lightCyan: 14, white: 15,
};

function installedChromium() {
  return process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

// Reference data from the native build (tests/browser_test_reference.cpp).
export function reference(...args) {
  return execFileSync(join(binDir, "browser_test_reference"), args, { maxBuffer: 1 << 24 });
}

// Starts the server and the browser; `close` stops both.
export async function startBrowser() {
  const { server, url } = await serveSite(siteDir);
  const browser = await chromium.launch({
    executablePath: installedChromium(),
    args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
  });
  return {
    siteUrl: url,
    browser,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// One server and browser for the tests of the calling file: filled in before
// its first test, closed after its last. After each test its pages are closed,
// and any script error on them fails it.
export function useBrowser() {
  const session = { pages: [] };
  before(async () => {
    Object.assign(session, await startBrowser());
  });
  afterEach(async () => {
    const pages = session.pages.splice(0);
    await Promise.all(pages.map((page) => page.context().close()));
    assert.deepEqual(pages.flatMap((page) => page.errors), [], "script errors on the page");
  });
  after(() => session.close());
  return session;
}

// The samples the speaker hands to the sound device for a sweep at a rate.
export function referenceSamples(name, rate) {
  const bytes = reference("sweep-samples", name, String(rate));
  return Array.from({ length: bytes.length / 2 }, (_, i) => bytes.readInt16LE(2 * i));
}

// The quiz's keys and its last line, from the native build's sources.
export const rightAnswers = reference("right-answers").toString();
export const wrongAnswers = reference("wrong-answers").toString();
export const credits = "Made By: VARTEK & Pelmar";

// A fresh page (own context, so nothing carries over) with the page's errors collected.
export async function newPage(session, { setUp, contextOptions } = {}) {
  const context = await session.browser.newContext(contextOptions);
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  session.pages?.push(page);
  if (setUp) {
    await setUp(page);
  }
  return page;
}

// Every line of the terminal, scrollback first, without trailing blanks; none before the page has its terminal.
export function screenLines(page) {
  return page.evaluate(() => {
    const buffer = window.tuperalomina?.terminal.buffer.active;
    const lines = [];
    for (let y = 0; buffer && y < buffer.length; ++y) {
      lines.push(buffer.getLine(y).translateToString(true).replace(/ +$/, ""));
    }
    while (lines.length > 0 && lines[lines.length - 1] === "") {
      lines.pop();
    }
    return lines;
  });
}

// The cells of buffer line `line` from `column` on, `count` of them: glyph, palette foreground (-1: default) and blink.
export function cells(page, line, column, count) {
  return page.evaluate(
    ([line, column, count]) => {
      const row = window.tuperalomina.terminal.buffer.active.getLine(line);
      const found = [];
      for (let x = column; x < column + count; ++x) {
        const cell = row.getCell(x);
        found.push({
          glyph: cell.getChars(),
          foreground: cell.isFgPalette() ? cell.getFgColor() : -1,
          blink: cell.isBlink() !== 0,
        });
      }
      return found;
    },
    [line, column, count],
  );
}

// Waits until some line of the terminal is `text`, or includes it when `partial`.
export async function waitForLine(page, text, { partial = false, timeout = 15000 } = {}) {
  const giveUpAt = Date.now() + timeout;
  for (;;) {
    const lines = await screenLines(page);
    if (lines.some((line) => (partial ? line.includes(text) : line === text))) {
      return;
    }
    if (Date.now() > giveUpAt) {
      throw new Error(`no line ${partial ? "with" : "is"} ${JSON.stringify(text)} on the screen:\n${lines.join("\n")}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Waits for the running program's end; its exit code (null if it crashed).
export async function exitCode(page, timeout = 15000) {
  await page.waitForFunction(() => window.tuperalomina.lastRun?.endedAt != null, null, { timeout });
  return page.evaluate(() => window.tuperalomina.lastRun.exitCode);
}

// The cursor's line in the buffer and its column.
export function cursor(page) {
  return page.evaluate(() => {
    const buffer = window.tuperalomina.terminal.buffer.active;
    return { line: buffer.baseY + buffer.cursorY, column: buffer.cursorX };
  });
}

// A click of the pointer on the middle of the first element `selector` matches, as a user's click.
export function click(page, selector) {
  return page.click(selector);
}

// The page's window resized to `width` by `height` CSS pixels.
export function setViewport(page, width, height) {
  return page.setViewportSize({ width, height });
}

// The page as seen by a user who asks the system for less motion.
export function emulateReducedMotion(page) {
  return page.emulateMedia({ reducedMotion: "reduce" });
}

// Cuts the page's network off (true) or gives it back (false).
export function setOffline(page, offline) {
  return page.context().setOffline(offline);
}

// Waits until `condition(arg)`, run in the page, is true.
export function waitUntil(page, condition, arg, timeout = 15000) {
  return page.waitForFunction(condition, arg, { timeout });
}
