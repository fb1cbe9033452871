// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page around the programs: keys typed while loading, a huge paste, a
// background tab, a second start, restarts, and what it does where it cannot work.
import assert from "node:assert/strict";
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { bytesPerTurn } from "../../web/run.mjs";
import {
  can,
  credits,
  engine,
  exitCode,
  listenForSamples,
  newPage,
  openQuiz,
  questionHeaders,
  referenceSamples,
  rightAnswers,
  screenLines,
  servedCopy,
  siteFileName,
  textContent,
  useBrowser,
  waitForLine,
  waitUntil,
  wrongAnswers,
} from "./browser.mjs";

const session = useBrowser();
// Phones' pages: a touch screen, which Firefox has only from its launch.
const phones = useBrowser({ touch: true });

function verdicts(lines) {
  return lines.filter((line) => line === "HEY YOUR RIGHT!" || line === "YOU SUCK!");
}

// The echo of each answered key: the line two above each verdict.
function echoes(lines) {
  return lines.filter((line, i) => lines[i + 2] && verdicts([lines[i + 2]]).length > 0);
}

describe("the page", () => {
  // Held back: the page's modules with the terminal emulator (keys reach only the page), or the program (keys reach the terminal).
  for (const heldFile of ["app.js", "quiz.wasm"]) {
    test(`keys typed while ${heldFile} is still loading, F1 and a cursor key among them, answer the first questions`, async () => {
      const release = session.hold(heldFile);
      const page = await newPage(session);
      await page.goto(`${session.siteUrl}#quiz`, { waitForLoad: false });
      // F1 and the cursor key give two codes each: four wrong answers after the three keys.
      await page.keyboard.type("1a1");
      await page.keyboard.press("F1");
      await page.keyboard.press("ArrowUp");
      release();
      await waitForLine(page, "Kysymys 8");
      const lines = await screenLines(page);
      assert.deepEqual(verdicts(lines), ["HEY YOUR RIGHT!", "YOU SUCK!", "HEY YOUR RIGHT!", ...Array(4).fill("YOU SUCK!")]);
      assert.deepEqual(echoes(lines), ["1", "A", "1", "", ";", "", "H"], "the keys' echoes: a zero shows as an empty cell");
      await waitForLine(page, "Tyypillä on about 2 oikeeta vastausta.");
    });
  }

  test("a 1 MB paste: every key judged once and in order, the final line holds 126, the page keeps answering", async () => {
    const page = await openQuiz(session);
    const paste = wrongAnswers + "x".repeat(1 << 20);
    // A task queued again each time it runs while keys are left, in the queue of turns the run hands keys
    // over in: tasks from two message ports need not come in order (WebKit), those from one queue do.
    await page.evaluate((text) => {
      const { run } = window.tuperalomina.lastRun;
      window.turnsWhilePasting = new Promise((resolve) => {
        let turns = 0;
        const turn = () => {
          if (run.keys.empty) {
            resolve(turns);
          } else {
            ++turns;
            run.nextTurn(turn);
          }
        };
        window.tuperalomina.terminal.paste(text);
        run.nextTurn(turn);
      });
    }, paste);
    const turns = await page.evaluate(() => window.turnsWhilePasting);
    const handovers = Math.ceil(paste.length / bytesPerTurn);
    assert.ok(turns >= handovers - 1, `the page had ${turns} turns while the paste was read; ${handovers} handovers at most ${bytesPerTurn} bytes each leave room for ${handovers - 1}`);
    await waitForLine(page, credits, { timeout: 60000 });
    let lines = await screenLines(page);
    assert.deepEqual(verdicts(lines), Array(60).fill("YOU SUCK!"));
    assert.deepEqual(lines.slice(-2), ["x".repeat(80), "x".repeat(46)], "126 characters echoed, over two lines");
    await page.keyboard.press("Enter");
    assert.equal(await exitCode(page), 0);
    lines = await screenLines(page);
    assert.equal(questionHeaders(lines).length, 60);
  });

  test("a key held down answers one question per repeat, as a terminal's auto-repeat does, and its release none", async () => {
    const page = await openQuiz(session);
    // The first press and four repeats or, where the X server repeats the key, as many as came before the release.
    const presses = await page.keyboard.hold("1", 4);
    await waitForLine(page, `Kysymys ${presses + 1}`);
    const lines = await screenLines(page);
    assert.deepEqual(echoes(lines), Array(presses).fill("1"));
    assert.equal(questionHeaders(lines).length, presses + 1, "no answer for the release");
  });


  test("with timers held back as in a background tab, a sweep hands over all its samples and ends with 0", async () => {
    // A background tab runs its timers at whole seconds at the earliest.
    const throttleTimers = () => {
      const setTimeoutAsVisible = window.setTimeout;
      window.setTimeout = (callback, ms = 0, ...args) =>
        setTimeoutAsVisible(callback, Math.max(ms, 1000 - (performance.now() % 1000)), ...args);
    };
    const page = await newPage(session, { initScript: throttleTimers });
    await page.goto(session.siteUrl);
    await listenForSamples(page);
    await page.click('a[href="#sweep2"]');
    assert.equal(await exitCode(page), 0);
    const { rate, samples } = await page.evaluate(() => ({ rate: window.tuperalomina.lastRun.sampleRate, samples: window.heard.samples }));
    assert.deepEqual(samples, referenceSamples("sweep2", rate));
  });

  test("a second start while a program runs ends it as a break, then starts the other", async () => {
    const page = await openQuiz(session);
    await page.evaluate(() => {
      window.firstRun = window.tuperalomina.lastRun;
    });
    await page.click('a[href="#sweep1"]');
    assert.equal(await exitCode(page), 0);
    assert.deepEqual(
      await page.evaluate(() => [window.firstRun.exitCode, window.tuperalomina.lastRun.name, location.hash]),
      [255, "sweep1", "#sweep1"],
    );
    assert.deepEqual(await screenLines(page), [], "the quiz's ^C stays on its own screen");
  });

  test("two starts at once while a program runs: only the later one runs", async () => {
    const page = await openQuiz(session);
    await page.evaluate(() => {
      window.firstRun = window.tuperalomina.lastRun;
      window.runsStarted = [];
      window.tuperalomina.addEventListener("run", ({ detail }) => window.runsStarted.push(detail));
      document.querySelector('a[href="#sweep1"]').click();
      document.querySelector('a[href="#sweep2"]').click();
    });
    assert.equal(await exitCode(page), 0);
    assert.deepEqual(
      await page.evaluate(() => [window.firstRun.exitCode, window.runsStarted.map((run) => run.name)]),
      [255, ["sweep2"]],
    );
  });

  test("a program that has ended starts again from its link without a reload, from the module compiled before", async () => {
    const page = await openQuiz(session);
    await page.keyboard.press("Control+C");
    assert.equal(await exitCode(page), 255);
    await page.click('a[href="#quiz"]');
    await waitForLine(page, "3) Ateenassa");
    await page.keyboard.type(rightAnswers.slice(0, 1));
    await waitForLine(page, "Tyypillä on about 1 oikeeta vastausta.");
    assert.equal((await screenLines(page))[0], "TUPERALOMINA V1.0", "the new run has a screen of its own");
    const wasmFetches = await page.evaluate(
      () => performance.getEntriesByType("resource").filter((entry) => /\/quiz\.[0-9a-f]{16}\.wasm$/.test(new URL(entry.name).pathname)).length,
    );
    assert.equal(wasmFetches, 1, "the program's module is fetched and compiled once per page");
  });

  test("on a phone the screen's frame fits and buttons give the keys", async (t) => {
    const page = await openQuiz(can.phone ? phones : session, { viewport: { width: 390, height: 844, phone: true } });
    const [frameRight, viewportWidth] = await page.evaluate(() => [
      document.getElementById("terminal").getBoundingClientRect().right,
      innerWidth,
    ]);
    assert.ok(frameRight <= viewportWidth, `the screen's frame ends at ${frameRight} px of ${viewportWidth}`);
    if (!can.phone) {
      t.skip(`${engine} has no touch screen on Xvfb: no touch keys to tap`);
      return;
    }
    await page.tap('#touch-keys button[data-keys="1"]');
    await waitForLine(page, "Tyypillä on about 1 oikeeta vastausta.");
    await page.tap("#touch-keys button[data-break]");
    assert.equal(await exitCode(page), 255);
  });

  test("markup in the address is not a program and does not reach the page", async () => {
    const page = await newPage(session);
    const markup = '<img src=x onerror="window.injected=1">';
    await page.goto(`${session.siteUrl}#${encodeURIComponent(markup)}`);
    await page.goto(`${session.siteUrl}#${markup}`);
    assert.deepEqual(
      await page.evaluate(() => [window.tuperalomina.lastRun, "injected" in window, document.querySelectorAll("img").length]),
      [null, false, 0],
    );
    assert.match(await textContent(page, "#status"), /Choose a program/);
  });

  test("without WebAssembly, a start says so", async () => {
    const page = await newPage(session, { initScript: () => delete window.WebAssembly });
    await page.goto(`${session.siteUrl}#quiz`);
    await waitUntil(page, () => document.getElementById("status").classList.contains("problem"));
    assert.match(await textContent(page, "#status"), /no WebAssembly/);
  });

  // A program's file that the server has lost (404), or that is not the program's; a glue that is
  // not there at all is not among them, as Firefox reports the failed load as a script error. The
  // page's modules come before the program's files, or after them (the page then waits for their
  // load before it opens the screen).
  for (const [fault, file, content] of [
    ["whose sweep1.wasm is missing", "sweep1.wasm", null],
    ["whose sweep1.js starts no program", "sweep1.js", "export default null;"],
  ]) {
    for (const modulesLast of [false, true]) {
      test(`a start ${fault}${modulesLast ? ", the page's modules arriving after the program's files," : ""} says so, and another program still starts`, async () => {
        const site = await servedCopy();
        try {
          const name = siteFileName(site.copy, file);
          const programFiles = ["sweep1.js", "sweep1.wasm"].map((plainFile) => siteFileName(site.copy, plainFile));
          for (const copy of [name, `${name}.gz`, `${name}.br`]) {
            rmSync(join(site.copy, copy));
          }
          if (content !== null) {
            writeFileSync(join(site.copy, name), content);
          }
          const page = await newPage(session);
          if (modulesLast) {
            const release = site.hold("app.js");
            await page.goto(`${site.url}#sweep1`, { waitForLoad: false });
            await waitUntil(
              page,
              (files) => files.every((file) => performance.getEntriesByType("resource").some(({ name }) => name.endsWith(`/${file}`))),
              programFiles,
            );
            release();
          } else {
            await page.goto(`${site.url}#sweep1`);
          }
          await waitUntil(page, () => document.getElementById("status").classList.contains("problem"));
          assert.match(await textContent(page, "#status"), /^sweep1: ei käynnistynyt \/ could not start: /);
          assert.equal(await exitCode(page), null);
          await page.click('a[href="#sweep2"]');
          await waitUntil(page, () => window.tuperalomina.lastRun.name === "sweep2");
          assert.equal(await exitCode(page), 0);
        } finally {
          site.close();
        }
      });
    }
  }
});
