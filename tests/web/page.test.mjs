// The page around the programs: keys typed while loading, a huge paste, a
// background tab, a second start, restarts, and what it does where it cannot work.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  can,
  credits,
  engine,
  exitCode,
  holdFile,
  newPage,
  referenceSamples,
  rightAnswers,
  screenLines,
  textContent,
  useBrowser,
  waitFor,
  waitForLine,
  wrongAnswers,
} from "./browser.mjs";

const session = useBrowser();

function verdicts(lines) {
  return lines.filter((line) => line === "HEY YOUR RIGHT!" || line === "YOU SUCK!");
}

describe("the page", () => {
  // Held back: the terminal emulator (keys reach only the page), or the program (keys reach the terminal).
  for (const heldFile of ["xterm.mjs", "quiz.wasm"]) {
    test(`keys typed while ${heldFile} is still loading answer the first questions`, async () => {
      const release = holdFile(session, heldFile);
      const page = await newPage(session);
      await page.goto(`${session.siteUrl}#quiz`, { waitForLoad: false });
      await page.keyboard.type("1a1");
      release();
      await waitForLine(page, "3) Kreikka");
      assert.deepEqual(verdicts(await screenLines(page)), ["HEY YOUR RIGHT!", "YOU SUCK!", "HEY YOUR RIGHT!"]);
      await waitForLine(page, "Tyypillä on about 2 oikeeta vastausta.");
    });
  }

  test("a 1 MB paste: every key judged once and in order, the final line holds 126, the page keeps answering", async () => {
    const page = await newPage(session);
    await page.goto(`${session.siteUrl}#quiz`);
    await waitForLine(page, "3) Ateenassa");
    const paste = wrongAnswers + "x".repeat(1 << 20);
    await page.evaluate((text) => window.tuperalomina.terminal.paste(text), paste);
    assert.equal(await page.evaluate(() => 6 * 7), 42, "the page runs scripts while the paste is read");
    await waitForLine(page, credits, { timeout: 60000 });
    await waitFor(page, () => window.tuperalomina.lastRun.keys.empty, null, { timeout: 60000 });
    let lines = await screenLines(page);
    assert.deepEqual(verdicts(lines), Array(60).fill("YOU SUCK!"));
    assert.deepEqual(lines.slice(-2), ["x".repeat(80), "x".repeat(46)], "126 characters echoed, over two lines");
    await page.keyboard.press("Enter");
    assert.equal(await exitCode(page), 0);
    lines = await screenLines(page);
    assert.equal(lines.filter((line) => /^Kysymys \d+$/.test(line)).length, 60);
  });

  const noScriptFirst = !can.runScriptFirst && `${engine}'s driver cannot run a script before the page's`;

  test("with timers held back as in a background tab, a sweep hands over all its samples and ends with 0", { skip: noScriptFirst }, async () => {
    // A background tab runs its timers at whole seconds at the earliest.
    const throttleTimers = () => {
      const setTimeoutAsVisible = window.setTimeout;
      window.setTimeout = (callback, ms = 0, ...args) =>
        setTimeoutAsVisible(callback, Math.max(ms, 1000 - (performance.now() % 1000)), ...args);
    };
    const page = await newPage(session, { initScript: throttleTimers });
    await page.goto(session.siteUrl);
    await page.click('a[href="#sweep2"]');
    assert.equal(await exitCode(page), 0);
    const { rate, samples } = await page.evaluate(() => ({
      rate: window.tuperalomina.lastRun.sampleRate,
      samples: Array.from(window.tuperalomina.lastRun.allSamples()),
    }));
    assert.deepEqual(samples, referenceSamples("sweep2", rate));
  });

  test("a second start while a program runs ends it as a break, then starts the other", async () => {
    const page = await newPage(session);
    await page.goto(`${session.siteUrl}#quiz`);
    await waitForLine(page, "3) Ateenassa");
    await page.evaluate(() => {
      window.firstRun = window.tuperalomina.lastRun;
    });
    await page.click('a[href="#sweep1"]');
    assert.equal(await exitCode(page), 0);
    assert.deepEqual(
      await page.evaluate(() => [window.firstRun.exitCode, window.tuperalomina.lastRun.name, location.hash]),
      [255, "sweep1", "#sweep1"],
    );
  });

  test("two starts at once while a program runs: only the later one runs", async () => {
    const page = await newPage(session);
    await page.goto(`${session.siteUrl}#quiz`);
    await waitForLine(page, "3) Ateenassa");
    await page.evaluate(() => {
      const shared = window.tuperalomina;
      let lastRun = shared.lastRun;
      window.firstRun = lastRun;
      window.runsStarted = [];
      Object.defineProperty(shared, "lastRun", {
        get: () => lastRun,
        set: (run) => {
          lastRun = run;
          window.runsStarted.push(run);
        },
      });
      document.querySelector('a[href="#sweep1"]').click();
      document.querySelector('a[href="#sweep2"]').click();
    });
    assert.equal(await exitCode(page), 0);
    assert.deepEqual(
      await page.evaluate(() => [window.firstRun.exitCode, window.runsStarted.map((run) => run.name)]),
      [255, ["sweep2"]],
    );
  });

  test("a program that has ended starts again from its link without a reload", async () => {
    const page = await newPage(session);
    await page.goto(`${session.siteUrl}#quiz`);
    await waitForLine(page, "3) Ateenassa");
    await page.keyboard.press("Control+C");
    assert.equal(await exitCode(page), 255);
    await page.click('a[href="#quiz"]');
    await waitForLine(page, "3) Ateenassa");
    await page.keyboard.type(rightAnswers.slice(0, 1));
    await waitForLine(page, "Tyypillä on about 1 oikeeta vastausta.");
    assert.equal((await screenLines(page))[0], "TUPERALOMINA V1.0", "the new run has a screen of its own");
  });

  test("on a phone the screen fits and buttons give the keys", async (t) => {
    const page = await newPage(session, { viewport: { width: 390, height: 844, phone: true } });
    await page.goto(`${session.siteUrl}#quiz`);
    await waitForLine(page, "3) Ateenassa");
    const [screenRight, viewportWidth] = await page.evaluate(() => [
      document.querySelector(".xterm-screen").getBoundingClientRect().right,
      innerWidth,
    ]);
    assert.ok(screenRight <= viewportWidth, `the 80 columns end at ${screenRight} px of ${viewportWidth}`);
    if (!can.emulatePhone) {
      t.skip(`${engine}'s driver has no phone to emulate: no touch keys to tap`);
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

  test("without WebAssembly, a start says so", { skip: noScriptFirst }, async () => {
    const page = await newPage(session, { initScript: () => delete window.WebAssembly });
    await page.goto(`${session.siteUrl}#quiz`);
    await waitFor(page, () => document.getElementById("status").classList.contains("problem"));
    assert.match(await textContent(page, "#status"), /no WebAssembly/);
  });
});
