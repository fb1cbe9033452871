// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The browser tests' fixture: the built site served on localhost, a browser
// engine (BROWSER: chromium, firefox or webkit) and the page's terminal read
// back cell by cell through xterm.js's buffer. Every engine's page has the same
// small interface: goto(url), evaluate(fn, arg), keyboard.type/press/hold,
// click(selector), tap(selector), setSystemSettings(settings) (the system's
// settings below changed under the open page: `reducedMotion`, `moreContrast`,
// put back when it closes) and setOffline(offline)
// (the page's network cut off or given back; in WebKitGTK, of a page opened with
// `cuttableNetwork`, by a proxy of its own); Chromium and Firefox are driven by
// puppeteer-core (CDP and WebDriver BiDi), WebKitGTK by WebDriver (webdriver.mjs).
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach } from "node:test";
import puppeteer from "puppeteer-core";

import { serveSite } from "../../web/server/serve.mjs";
import { startWebKit } from "./webdriver.mjs";

const projectDir = new URL("../..", import.meta.url).pathname;
// Where `make web` and `make build` put their output; the Makefile passes them.
export const siteDir = process.env.SITE_DIR || join(projectDir, "build-web/site");
// What the site is made from, beside it: the programs' files and the page's inputs (web/CMakeLists.txt).
const webBuildDir = dirname(siteDir);
const binDir = process.env.BIN_DIR || join(projectDir, "build/bin");

export const engine = process.env.BROWSER || "chromium";
export const engines = ["chromium", "firefox", "webkit"];
assert.ok(engines.includes(engine), `BROWSER is one of ${engines.join(", ")}`);

// What the engine's driver can do; a test that needs more says so and is skipped there.
export const can = {
  // give a phone: a touch screen (a session opened with `touch`) and a phone's viewport
  phone: engine !== "webkit",
  // play sound on a machine without a sound device (Firefox's audio context then never runs)
  playSound: engine !== "firefox",
};

// The system's settings a session's pages are opened under, each given by the means the engine has:
// `reducedMotion` (prefers-reduced-motion: reduce), `moreContrast` (prefers-contrast: more) and `touch`
// (a touch screen: any-pointer: coarse and touch events). Chromium's pages get them by emulation (CDP),
// Firefox by its preferences at launch, WebKitGTK by GTK's settings from an XSETTINGS manager (animations
// off, the high-contrast theme: webdriver.mjs); WebKitGTK has no touch screen on Xvfb.
// Firefox's preferences for the settings that its pages follow also when they change under them.
const firefoxLivePreferences = { reducedMotion: "ui.prefersReducedMotion", moreContrast: "ui.useAccessibilityTheme" };

function firefoxPreferences({ reducedMotion = false, moreContrast = false, touch = false }) {
  return {
    ...(reducedMotion ? { [firefoxLivePreferences.reducedMotion]: 1 } : {}),
    ...(moreContrast ? { [firefoxLivePreferences.moreContrast]: 1 } : {}),
    // Every pointer coarse, with touch events and five touch points.
    ...(touch
      ? { "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1, "dom.w3c_touch_events.enabled": 1, "dom.maxtouchpoints.testing.value": 5 }
      : {}),
  };
}

function chromiumMedia({ reducedMotion = false, moreContrast = false }) {
  return [
    ...(reducedMotion ? [{ name: "prefers-reduced-motion", value: "reduce" }] : []),
    ...(moreContrast ? [{ name: "prefers-contrast", value: "more" }] : []),
  ];
}

// The PC's numbers of the colours the quiz uses, as the native tests number them too;
// cells() turns xterm.js's palette indexes into them.
export const colour = {
  blue: 1, green: 2, red: 4, lightBlue: 9, lightGreen: 10, lightCyan: 11, yellow: 14, white: 15,
};

function installed(program) {
  return execFileSync("sh", ["-c", `command -v ${program}`], { encoding: "utf8" }).trim();
}

// Sets Firefox's integer preferences `values` in the running browser, through its chrome (which
// -remote-allow-system-access opens to WebDriver BiDi); a value of null puts the preference back to its default.
async function setFirefoxPreferences(browser, values) {
  const { result: tree } = await browser.connection.send("browsingContext.getTree", { maxDepth: 0, "moz:scope": "chrome" });
  const statements = Object.entries(values).map(([name, value]) =>
    value === null ? `Services.prefs.clearUserPref(${JSON.stringify(name)});` : `Services.prefs.setIntPref(${JSON.stringify(name)}, ${value});`,
  );
  const { result } = await browser.connection.send("script.evaluate", {
    expression: statements.join("\n"),
    target: { context: tree.contexts[0].context },
    awaitPromise: false,
  });
  if (result.type === "exception") {
    throw new Error(`Firefox's preferences ${JSON.stringify(values)}: ${result.exceptionDetails.text}`);
  }
}

// Debian's Chromium or Firefox ESR through puppeteer-core, with the system's `settings` and
// Chromium's own switches `chromiumArgs` besides ours; as root, Chromium needs its sandbox off.
async function startPuppeteer(which, settings, chromiumArgs) {
  const browser =
    which === "chromium"
      ? await puppeteer.launch({
          browser: "chrome",
          executablePath: process.env.CHROMIUM || installed("chromium"),
          args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"].concat(
            process.getuid() === 0 ? ["--no-sandbox"] : [],
            chromiumArgs,
          ),
        })
      : await puppeteer.launch({
          browser: "firefox",
          executablePath: installed("firefox-esr"),
          args: ["-remote-allow-system-access"],
          extraPrefsFirefox: firefoxPreferences(settings),
        });
  return {
    browser,
    async newPage({ viewport, initScript } = {}) {
      const context = await browser.createBrowserContext();
      const driven = await context.newPage();
      // Puppeteer's own waits (a navigation, a selector) at the tests' limit, not its 30 s.
      driven.setDefaultTimeout(stateLimitMs);
      const errors = [];
      // Firefox also reports what the page's content policy blocks: that is the policy at work, not a script failing.
      driven.on("pageerror", (error) => /^Content-Security-Policy: /.test(error.message) || errors.push(error.message));
      // Firefox ESR 140 has no screen orientation override (153 has), which puppeteer-core
      // sends with each viewport: the viewport itself is set all the same.
      const setViewport = ({ width, height, phone }) =>
        driven
          .setViewport({ width, height, ...(can.phone && phone ? { hasTouch: true, isMobile: true } : {}) })
          .catch((error) => {
            if (!/setScreenOrientationOverride/.test(error.message)) {
              throw error;
            }
          });
      if (viewport) {
        await setViewport(viewport);
      }
      // Through the protocol: puppeteer's own call knows no prefers-contrast.
      const emulateMedia = async (pageSettings) =>
        (await driven.createCDPSession()).send("Emulation.setEmulatedMedia", { features: chromiumMedia(pageSettings) });
      if (which === "chromium" && chromiumMedia(settings).length > 0) {
        await emulateMedia(settings);
      }
      // Firefox's preferences are the browser's, not the page's: those changed under it are put back as the launch gave them when it closes.
      const changedPreferences = new Set();
      const putBackPreferences = () =>
        changedPreferences.size === 0
          ? Promise.resolve()
          : setFirefoxPreferences(browser, Object.fromEntries([...changedPreferences].map((name) => [name, firefoxPreferences(settings)[name] ?? null])));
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
          // The key `name` down, `repeats` times again as held down, and up; the number of key downs.
          async hold(name, repeats) {
            for (let press = 0; press <= repeats; ++press) {
              await keyboard.down(name);
            }
            await keyboard.up(name);
            return repeats + 1;
          },
        },
        click: (selector) => driven.click(selector),
        tap: (selector) => driven.tap(selector),
        setViewport,
        async setSystemSettings(changed) {
          if (which === "chromium") {
            await emulateMedia({ ...settings, ...changed });
            return;
          }
          const values = Object.entries(changed).map(([name, on]) => [firefoxLivePreferences[name], on ? 1 : 0]);
          values.forEach(([name]) => changedPreferences.add(name));
          await setFirefoxPreferences(browser, Object.fromEntries(values));
        },
        setOffline: (offline) => driven.setOfflineMode(offline),
        scriptErrors: async () => errors,
        async close() {
          try {
            await putBackPreferences();
          } finally {
            await context.close();
          }
        },
      };
    },
    close: () => browser.close(),
  };
}

// The name a file of the site has in the build, before its name by content: quiz.wasm for quiz.3f2a9c1d04b7e655.wasm.
export function plainName(name) {
  return name.replace(/\.[0-9a-f]{16}(?=\.[^.]+$)/, "");
}

// The name in the site folder `dir` of this build's file whose plain name is `name`: the one its
// worker lists, as the folder also keeps earlier builds' files.
export function siteFileName(dir, name) {
  const listed = readFileSync(join(dir, "service_worker.js"), "utf8").match(/[\w-]+\.[0-9a-f]{16}\.\w+/g) ?? [];
  const found = [...new Set(listed)].filter((file) => plainName(file) === name);
  assert.equal(found.length, 1, `${dir}'s worker lists one ${name}: ${found.join(", ")}`);
  return found[0];
}

// The scripts that run first in WebKitGTK's pages, by id: WebKitWebDriver has no script to run before
// the page's, so each page of the site asked for with `first-script=ID` in its address gets, first in its
// head, a script element for `first-script.js?id=ID`, which the servers here answer with the script.
const firstScripts = new Map();

// The answer of the site's server to a page's request, the page as a page of the site (its headers
// and all) with its first script put in.
function putFirstScript(request, response, id) {
  for (const header of ["accept-encoding", "if-none-match", "if-modified-since"]) {
    delete request.headers[header];
  }
  const chunks = [];
  const end = response.end;
  response.write = (chunk) => chunks.push(Buffer.from(chunk)) > 0;
  response.end = (chunk) => {
    if (chunk) {
      chunks.push(Buffer.from(chunk));
    }
    let body = Buffer.concat(chunks);
    if (String(response.getHeader("Content-Type")).startsWith("text/html")) {
      body = Buffer.from(body.toString().replace("<head>", `<head>\n<script src="first-script.js?id=${id}"></script>`));
      response.setHeader("Content-Length", body.length);
    }
    return end.call(response, body);
  };
}

// A server's answers, with a way to hold back a file's (by its plain name) until released, and the
// first scripts of WebKitGTK's pages.
function holdAnswers(server, url) {
  const held = new Map();
  const [answer] = server.listeners("request");
  server.removeAllListeners("request");
  server.on("request", async (request, response) => {
    const address = new URL(request.url, url);
    const firstScript = firstScripts.get(address.searchParams.get(address.pathname.endsWith("/first-script.js") ? "id" : "first-script"));
    if (firstScript && address.pathname.endsWith("/first-script.js")) {
      response.writeHead(200, { "Content-Type": "text/javascript" }).end(`(${firstScript})();\n`);
      return;
    }
    if (firstScript) {
      putFirstScript(request, response, address.searchParams.get("first-script"));
    }
    await held.get(plainName(basename(address.pathname)))?.answered;
    answer(request, response);
  });
  const release = (name) => {
    held.get(name)?.release();
    held.delete(name);
  };
  return {
    hold(name) {
      let answer;
      held.set(name, { answered: new Promise((resolve) => (answer = resolve)), release: () => answer() });
      return () => release(name);
    },
    releaseAll: () => [...held.keys()].forEach(release),
  };
}

// Serves the site with a way to hold back a file's answers until released.
async function startServer() {
  const { server, url } = await serveSite(siteDir);
  return { server, url, ...holdAnswers(server, url) };
}

// A copy of the built site served on a port of its own, whose server can be
// stopped (connections refused) or stalled (connections accepted, never
// answered) and can hold back a file's answers, and onto which a new build can be
// deployed, beside the first as a host keeps both: index.html titled "TUPERALOMINA 2",
// and each program's glue adding its name to the window's `programsOfBuild2`.
export async function servedCopy() {
  const copy = mkdtempSync(join(tmpdir(), "site-copy-"));
  cpSync(siteDir, copy, { recursive: true });
  const { server, url } = await serveSite(copy);
  const { hold, releaseAll } = holdAnswers(server, url);
  const port = server.address().port;
  const stalledSockets = new Set();
  let staller = null;
  // Resolves once the port is free.
  const stop = () => {
    releaseAll();
    const closed = new Promise((resolve) => server.close(resolve));
    server.closeAllConnections();
    return closed;
  };
  return {
    copy,
    server,
    url,
    stop,
    hold,
    async stall() {
      await stop();
      staller = createServer((socket) => stalledSockets.add(socket.on("close", () => stalledSockets.delete(socket))));
      await new Promise((resolve, reject) => staller.once("error", reject).listen(port, "127.0.0.1", resolve));
    },
    // Made as the build makes the site (web/tools/build_site.mjs), from its inputs changed.
    newBuild() {
      const inputs = mkdtempSync(join(tmpdir(), "new-build-"));
      try {
        const programs = join(inputs, "programs");
        mkdirSync(programs);
        for (const file of readdirSync(join(webBuildDir, "programs"))) {
          const bytes = readFileSync(join(webBuildDir, "programs", file));
          const mark = `globalThis.programsOfBuild2 = [...(globalThis.programsOfBuild2 ?? []), ${JSON.stringify(basename(file, ".js"))}];\n`;
          writeFileSync(join(programs, file), file.endsWith(".js") ? mark + bytes : bytes);
        }
        const page = join(inputs, "index.html");
        const pageSource = readFileSync(join(webBuildDir, "web/index.html"), "utf8");
        writeFileSync(page, pageSource.replace("<title>TUPERALOMINA</title>", "<title>TUPERALOMINA 2</title>"));
        const plainFiles = readdirSync(copy).filter(
          (file) => plainName(file) === file && !/\.(gz|br)$/.test(file) && file !== "index.html" && file !== "service_worker.js",
        );
        execFileSync(process.execPath, [
          join(projectDir, "web/tools/build_site.mjs"),
          copy,
          join(inputs, "build_site.d"),
          join(webBuildDir, "web/build_facts.mjs"),
          page,
          programs,
          join(webBuildDir, "web/fonts"),
          ...plainFiles.map((file) => join(copy, file)),
        ]);
      } finally {
        rmSync(inputs, { recursive: true });
      }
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

// Starts the server and the browser, of BROWSER's engine or `which`, with the system's `settings`
// (above) and, in Chromium, the switches `chromiumArgs` besides ours; `close` stops both.
export async function startBrowser(which = engine, settings = {}, chromiumArgs = []) {
  const { server, url, hold, releaseAll } = await startServer();
  const browser = which === "webkit" ? await startWebKit(settings) : await startPuppeteer(which, settings, chromiumArgs);
  return {
    siteUrl: url,
    server,
    browser,
    // hold(name): holds back the site's answer for the file of plain name `name` until the function it returns is called.
    hold,
    releaseHeldFiles: releaseAll,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// One server and browser, with the system's `settings` (above), for the tests of the calling file or
// suite: filled in before its first test, closed after its last. After each test its pages are closed,
// and any script error on them fails it.
export function useBrowser(settings = {}) {
  const session = { pages: [] };
  const closePages = async () => {
    session.releaseHeldFiles?.();
    const pages = session.pages.splice(0);
    const errors = await Promise.all(pages.map((page) => page.scriptErrors().catch((error) => [error.message])));
    await Promise.all(pages.map((page) => page.close()));
    return errors.flat();
  };
  before(async () => {
    Object.assign(session, await startBrowser(engine, settings));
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
// `viewport`: { width, height, phone }; `initScript`: a function run first in each document (in
// WebKitGTK, in each page of the site); `cuttableNetwork`: a network that setOffline can cut (in
// WebKitGTK, through a proxy; the other engines' drivers cut any page's).
export async function newPage(session, options = {}) {
  const page = await session.browser.newPage(options);
  session.pages?.push(page);
  // WebKitGTK's first script comes with the page, from the server (above): its addresses name it.
  const firstScriptId = engine === "webkit" && options.initScript ? String(firstScripts.size + 1) : null;
  if (firstScriptId) {
    firstScripts.set(firstScriptId, options.initScript);
  }
  const withFirstScript = (url) => {
    const address = new URL(url);
    if (firstScriptId && address.protocol === "http:") {
      address.searchParams.set("first-script", firstScriptId);
    }
    return address.href;
  };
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
    const address = withFirstScript(url);
    await goto(address, { waitForLoad });
    await until(
      page,
      ([href, waitForLoad]) =>
        location.href === href && (waitForLoad ? document.readyState === "complete" : document.readyState !== "loading"),
      [address, waitForLoad],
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

// The cells of buffer line `line` from `column` on, `count` of them: glyph, foreground as the
// PC numbers it (-1: default) and blink.
export async function cells(page, line, column, count) {
  const found = await page.evaluate(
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
  return found.map((cell) => ({ ...cell, foreground: pcColourOfPaletteIndex(cell.foreground) }));
}

// The sixteen colours in ANSI's order have red where the PC has blue: bits 0 and 2 trade places.
function pcColourOfPaletteIndex(index) {
  return index < 0 || index > 15 ? index : (index & 0b1010) | ((index & 1) << 2) | ((index & 4) >> 2);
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
