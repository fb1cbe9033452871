// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The browser tests' fixture: the built site served on localhost, a browser
// engine (BROWSER: chromium, firefox or webkit) and the page's terminal read
// back cell by cell through xterm.js's buffer. Every engine's page has the same
// small interface: goto(url), evaluate(fn, arg), keyboard.type/press/down/up,
// click(selector), tap(selector), and where `can` says the driver can,
// emulateReducedMotion() (prefers-reduced-motion) and setOffline(offline)
// (the page's network cut off or given back); Chromium and Firefox are driven by
// puppeteer-core (CDP and WebDriver BiDi), WebKitGTK by WebDriver (webdriver.mjs).
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach } from "node:test";
import puppeteer from "puppeteer-core";

import { serveSite } from "../../web/server/serve.mjs";
import { startWebKit } from "./webdriver.mjs";

const projectDir = new URL("../..", import.meta.url).pathname;
// Where `make web` and `make build` put their output; the Makefile passes them.
export const siteDir = process.env.SITE_DIR || join(projectDir, "build-web/site");
const binDir = process.env.BIN_DIR || join(projectDir, "build/bin");

export const engine = process.env.BROWSER || "chromium";
const engines = ["chromium", "firefox", "webkit"];
assert.ok(engines.includes(engine), `BROWSER is one of ${engines.join(", ")}`);

// What the engine's driver can do; a test that needs more says so and is skipped there.
export const can = {
  // run a script in each new document before the page's own
  runScriptFirst: engine !== "webkit",
  // give touch events and a phone's viewport
  emulatePhone: engine === "chromium",
  // play sound on a machine without a sound device (Firefox's audio context then never runs)
  playSound: engine !== "firefox",
  // ask for prefers-reduced-motion
  emulateReducedMotion: engine === "chromium",
  // cut the page's network off
  goOffline: engine === "chromium",
  // repeat a key that is held down (WebKitWebDriver drops a key down for a key already down)
  repeatKeys: engine !== "webkit",
};

// ANSI palette indexes as xterm.js reports them, for the PC colours the quiz uses.
export const colour = {
  red: 1, green: 2, blue: 4, lightGreen: 10, yellow: 11, lightBlue: 12, lightCyan: 14, white: 15,
};

function installed(program) {
  return execFileSync("sh", ["-c", `command -v ${program}`], { encoding: "utf8" }).trim();
}

// Debian's Chromium or Firefox ESR through puppeteer-core; as root, Chromium needs its sandbox off.
async function startPuppeteer() {
  const browser =
    engine === "chromium"
      ? await puppeteer.launch({
          browser: "chrome",
          executablePath: process.env.CHROMIUM || installed("chromium"),
          args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"].concat(
            process.getuid() === 0 ? ["--no-sandbox"] : [],
          ),
        })
      : await puppeteer.launch({ browser: "firefox", executablePath: installed("firefox-esr") });
  return {
    browser,
    async newPage({ viewport, initScript } = {}) {
      const context = await browser.createBrowserContext();
      const driven = await context.newPage();
      const errors = [];
      // Firefox also reports what the page's content policy blocks: that is the policy at work, not a script failing.
      driven.on("pageerror", (error) => /^Content-Security-Policy: /.test(error.message) || errors.push(error.message));
      // Firefox ESR 140 has no screen orientation override (153 has), which puppeteer-core
      // sends with each viewport: the viewport itself is set all the same.
      const setViewport = ({ width, height, phone }) =>
        driven
          .setViewport({ width, height, ...(can.emulatePhone && phone ? { hasTouch: true, isMobile: true } : {}) })
          .catch((error) => {
            if (!/setScreenOrientationOverride/.test(error.message)) {
              throw error;
            }
          });
      if (viewport) {
        await setViewport(viewport);
      }
      if (initScript) {
        await driven.evaluateOnNewDocument(initScript);
      }
      const keyboard = driven.keyboard;
      return {
        driven,
        async goto(url, { waitForLoad = true } = {}) {
          const navigated = driven.goto(url);
          if (waitForLoad) {
            await navigated;
          } else {
            navigated.catch(() => {});
          }
        },
        evaluateScript: (expression) => driven.evaluate(expression),
        keyboard: {
          type: (text) => keyboard.type(text),
          async press(combination) {
            const names = combination.split(/\+(?=.)/);
            for (const name of names.slice(0, -1)) {
              await keyboard.down(name);
            }
            await keyboard.press(names.at(-1));
            for (const name of names.slice(0, -1).reverse()) {
              await keyboard.up(name);
            }
          },
          down: (name) => keyboard.down(name),
          up: (name) => keyboard.up(name),
        },
        click: (selector) => driven.click(selector),
        tap: (selector) => driven.tap(selector),
        setViewport,
        emulateReducedMotion: () => driven.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]),
        setOffline: (offline) => driven.setOfflineMode(offline),
        scriptErrors: async () => errors,
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// Serves the site with a way to hold back a file's answers until released.
async function startServer() {
  const { server, url } = await serveSite(siteDir);
  const held = new Map();
  const [answer] = server.listeners("request");
  server.removeAllListeners("request");
  server.on("request", async (request, response) => {
    await held.get(basename(new URL(request.url, url).pathname))?.answered;
    answer(request, response);
  });
  const release = (name) => {
    held.get(name)?.release();
    held.delete(name);
  };
  return {
    server,
    url,
    hold(name) {
      let answer;
      held.set(name, { answered: new Promise((resolve) => (answer = resolve)), release: () => answer() });
      return () => release(name);
    },
    releaseAll: () => [...held.keys()].forEach(release),
  };
}

// A copy of the built site served on a port of its own, whose server can be
// stopped (connections refused) or stalled (connections accepted, never
// answered), and in which a new build can be made: index.html titled
// "TUPERALOMINA 2", and it and the service worker stamped anew, as the build does.
export async function servedCopy() {
  const copy = mkdtempSync(join(tmpdir(), "site-copy-"));
  cpSync(siteDir, copy, { recursive: true });
  const { server, url } = await serveSite(copy);
  const port = server.address().port;
  const stalledSockets = new Set();
  let staller = null;
  // Resolves once the port is free.
  const stop = () => {
    const closed = new Promise((resolve) => server.close(resolve));
    server.closeAllConnections();
    return closed;
  };
  return {
    copy,
    server,
    url,
    stop,
    async stall() {
      await stop();
      staller = createServer((socket) => stalledSockets.add(socket.on("close", () => stalledSockets.delete(socket))));
      await new Promise((resolve, reject) => staller.once("error", reject).listen(port, "127.0.0.1", resolve));
    },
    newBuild() {
      const indexHtml = join(copy, "index.html");
      // The page as the build has it before its stamp.
      const page = readFileSync(indexHtml, "utf8").replace(/(<meta name="build" content=)"[^"]*"/, '$1"SITE_DIGEST"');
      writeFileSync(indexHtml, page.replace("<title>TUPERALOMINA</title>", "<title>TUPERALOMINA 2</title>"));
      const worker = join(copy, "service_worker.js");
      for (const changed of [indexHtml, worker]) {
        rmSync(`${changed}.gz`);
        rmSync(`${changed}.br`);
      }
      const builtFiles = readdirSync(copy).filter((file) => !/\.(gz|br)$/.test(file) && file !== "service_worker.js" && file !== "index.html");
      execFileSync(process.execPath, [
        join(projectDir, "web/tools/stamp_build.mjs"),
        join(projectDir, "web/service_worker.js"),
        worker,
        indexHtml,
        indexHtml,
        ...builtFiles.map((file) => join(copy, file)),
      ]);
    },
    close() {
      if (server.listening) {
        stop();
      }
      staller?.close();
      stalledSockets.forEach((socket) => socket.destroy());
      rmSync(copy, { recursive: true });
    },
  };
}

// Reference data from the native build (tests/browser_test_reference.cpp).
export function reference(...args) {
  return execFileSync(join(binDir, "browser_test_reference"), args, { maxBuffer: 1 << 24 });
}

// Starts the server and the browser; `close` stops both.
export async function startBrowser() {
  const { server, url, hold, releaseAll } = await startServer();
  const browser = engine === "webkit" ? await startWebKit() : await startPuppeteer();
  return {
    siteUrl: url,
    server,
    browser,
    // hold(name): holds back the site's answer for file `name` until the function it returns is called.
    hold,
    releaseHeldFiles: releaseAll,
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
  const closePages = async () => {
    session.releaseHeldFiles?.();
    const pages = session.pages.splice(0);
    const errors = await Promise.all(pages.map((page) => page.scriptErrors().catch((error) => [error.message])));
    await Promise.all(pages.map((page) => page.close()));
    return errors.flat();
  };
  before(async () => {
    Object.assign(session, await startBrowser());
  });
  // The pages of a test that skipped itself midway: its afterEach hooks do not run.
  beforeEach(closePages);
  afterEach(async () => {
    assert.deepEqual(await closePages(), [], "script errors on the page");
  });
  // After a failed start there is nothing to close.
  after(() => session.close?.());
  return session;
}

// The samples the speaker hands to the sound device for a sweep at a rate.
export function referenceSamples(name, rate) {
  const bytes = reference("sweep-samples", name, String(rate));
  return Array.from({ length: bytes.length / 2 }, (_, i) => bytes.readInt16LE(2 * i));
}

// The samples the next run hands to WebAudio, and where on the audio clock they end, kept in the page's window.heard.
export function listenForSamples(page) {
  return page.evaluate(() => {
    window.heard = { samples: [], until: 0 };
    window.tuperalomina.addEventListener(
      "run",
      ({ detail: { run } }) =>
        run.addEventListener("samples", ({ detail }) => {
          window.heard.samples.push(...detail.samples);
          window.heard.until = detail.until;
        }),
      { once: true },
    );
  });
}

// The quiz's keys and its last line, from the native build's sources.
export const rightAnswers = reference("right-answers").toString();
export const wrongAnswers = reference("wrong-answers").toString();
export const credits = "Made By: VARTEK & Pelmar";

// The question headers among the screen's lines, "Kysymys 1" on.
export function questionHeaders(lines) {
  return lines.filter((line) => /^Kysymys \d+$/.test(line));
}

// A fresh page (nothing carries over from another) with the page's errors collected.
// `viewport`: { width, height, phone }; `initScript`: a function run first in each document.
export async function newPage(session, options = {}) {
  const page = await session.browser.newPage(options);
  session.pages?.push(page);
  // The value of `fn(arg)` in the page, awaited, as it comes through JSON.
  page.evaluate = async (fn, arg) => {
    const json = await page.evaluateScript(
      `Promise.resolve((${fn})(${JSON.stringify(arg)})).then((value) => JSON.stringify({ value }))`,
    );
    return JSON.parse(json).value;
  };
  const goto = page.goto;
  // Returns once the document at `url` has loaded or, without `waitForLoad`, once it is being shown.
  page.goto = async (url, { waitForLoad = true } = {}) => {
    await goto(url, { waitForLoad });
    await until(
      page,
      ([href, waitForLoad]) =>
        location.href === href && (waitForLoad ? document.readyState === "complete" : document.readyState !== "loading"),
      [new URL(url).href, waitForLoad],
      { retry: true },
    );
  };
  return page;
}

// How long a test waits for a state of the page before it fails by name, as the native
// tests wait (state_limit, harness/wait.h): 15 s was reached on two busy cores.
const stateLimitMs = 60_000;

// Waits until `fn(arg)` in the page is truthy, and gives its value; `retry`: an
// evaluation that fails (the document being replaced) is tried again.
async function until(page, fn, arg, { timeout = stateLimitMs, retry = false } = {}) {
  const giveUpAt = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg).catch((error) => {
      if (!retry) {
        throw error;
      }
    });
    if (value) {
      return value;
    }
    if (Date.now() > giveUpAt) {
      throw new Error(`timed out after ${timeout} ms waiting for ${fn}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The text of the first element that `selector` finds.
export function textContent(page, selector) {
  return page.evaluate((selector) => document.querySelector(selector).textContent, selector);
}

// A fresh page with the quiz loaded from its link, at its first question.
export async function openQuiz(session, options) {
  const page = await newPage(session, options);
  await page.goto(`${session.siteUrl}#quiz`);
  await waitForLine(page, "3) Ateenassa");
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
export async function waitForLine(page, text, { partial = false, timeout = stateLimitMs } = {}) {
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

// Waits for the running program's end and for its last writes to be on the
// screen; its exit code (null if it crashed).
export async function exitCode(page, timeout = stateLimitMs) {
  await until(page, () => window.tuperalomina?.lastRun?.endedAt != null, null, { timeout });
  return page.evaluate(async () => {
    await new Promise((resolve) => window.tuperalomina.terminal.write("", resolve));
    return window.tuperalomina.lastRun.exitCode;
  });
}

// The cursor's line in the buffer and its column.
export function cursor(page) {
  return page.evaluate(() => {
    const buffer = window.tuperalomina.terminal.buffer.active;
    return { line: buffer.baseY + buffer.cursorY, column: buffer.cursorX };
  });
}

// Waits until `condition(arg)`, run in the page, is true.
export function waitUntil(page, condition, arg, timeout = stateLimitMs) {
  return until(page, condition, arg, { timeout });
}
