// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz in the page, played by typing into the terminal emulator and read back from its screen.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";

import {
  cells,
  colour,
  credits,
  cursor,
  engine,
  exitCode,
  openQuiz,
  questionHeaders,
  rightAnswers,
  screenLines,
  textContent,
  useBrowser,
  waitForLine,
  waitUntil,
} from "./browser.mjs";

const session = useBrowser();

// The keys a PC gives as two codes, the table every platform's tests run (tests/data/pc_keys.tsv):
// each key's name for the page, and the quiz's echo of its second code. Shift+Tab is the page's own:
// it leaves the screen.
const pcKeys = readFileSync(new URL("../data/pc_keys.tsv", import.meta.url), "utf8")
  .split("\n")
  .filter((line) => line !== "" && !line.startsWith("#"))
  .map((line) => line.split("\t"))
  .map(([name, , , echo]) => ({ name, echo }))
  .filter(({ name }) => name !== "Shift+Tab");

// Expects `text` at `line` from `column` on, every cell not blank in `foreground` (and blink as given).
async function expectCells(page, line, column, text, foreground, blink = false) {
  const glyphs = [...text];
  const found = await cells(page, line, column, glyphs.length);
  assert.deepEqual(found.map((cell) => cell.glyph || " ").join(""), text, `line ${line}`);
  glyphs.forEach((glyph, i) => {
    if (glyph !== " ") {
      assert.deepEqual([found[i].foreground, found[i].blink], [foreground, blink], `line ${line} column ${column + i}`);
    }
  });
}

// Run in the page: whether the PC font's face for the rest of code page 437 (its second) has `status`.
const restOfFontIs = (status) => [...document.fonts].filter((face) => face.family.includes("CP437"))[1].status === status;

// Whether `glyph` is drawn in the PC font, where every glyph is as wide as "A"; in the serif
// fallback, the arrows and signs of code page 437 are wider.
function drawnInPcFont(page, glyph) {
  return page.evaluate((glyph) => {
    const context = document.createElement("canvas").getContext("2d");
    context.font = '100px "CP437 DejaVu Sans Mono", serif';
    return context.measureText(glyph).width === context.measureText("A").width;
  }, glyph);
}

// Where each blink overlay lies on the screen, in whole cells: buffer line, column, and its size.
// The overlays are drawn in the frame after the write.
async function blinkOverlays(page) {
  await waitUntil(page, () => document.querySelector(".blink-off") !== null);
  return page.evaluate(() => {
    const { terminal } = window.tuperalomina;
    const screen = document.querySelector(".xterm-screen").getBoundingClientRect();
    const cellWidth = screen.width / terminal.cols;
    const cellHeight = screen.height / terminal.rows;
    // To a tenth of a cell: the screen is a few pixels wider than its cells.
    const inCells = (pixels, cell) => Math.round((pixels / cell) * 10) / 10;
    return [...document.querySelectorAll(".blink-off")].map((element) => {
      const box = element.getBoundingClientRect();
      return {
        line: terminal.buffer.active.viewportY + inCells(box.top - screen.top, cellHeight),
        column: inCells(box.left - screen.left, cellWidth),
        columns: inCells(box.width, cellWidth),
        rows: inCells(box.height, cellHeight),
      };
    });
  });
}

// The opacities the first blink overlay takes within `watchMs`, sorted; the watch ends once it has
// been both "0" and "1", which it is twice a second while it comes and goes.
function overlayOpacities(page, watchMs) {
  return page.evaluate(async (watchMs) => {
    const overlay = document.querySelector(".blink-off");
    const seen = new Set();
    for (const until = performance.now() + watchMs; performance.now() < until && seen.size < 2; ) {
      seen.add(getComputedStyle(overlay).opacity);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return [...seen].sort();
  }, watchMs);
}

describe("quiz in the browser", () => {
  test("the title and the first question in their colours; a right answer's block", async () => {
    const page = await openQuiz(session);
    await expectCells(page, 0, 0, "TUPERALOMINA V1.0", colour.white);
    await expectCells(page, 2, 0, "Kysymys ", colour.yellow);
    await expectCells(page, 2, 8, "1", colour.lightBlue);
    await expectCells(page, 3, 0, "──────────", colour.blue);
    await expectCells(page, 4, 0, "Missä järjestettiin ensimmäiset yleisurheilun MM-kisat?", colour.green);
    for (const [i, option] of ["Helsingissä", "Pariisissa", "Ateenassa"].entries()) {
      await expectCells(page, 5 + i, 0, `${i + 1}) `, colour.green);
      await expectCells(page, 5 + i, 3, option, colour.lightGreen);
    }
    await waitUntil(page, () => window.tuperalomina.terminal.buffer.active.cursorY === 8);
    assert.deepEqual(await cursor(page), { line: 8, column: 0 }, "the wait for the key starts below the options");

    await page.keyboard.type("1");
    await waitForLine(page, "Kysymys 2");
    const lines = await screenLines(page);
    assert.deepEqual(lines.slice(8, 15), ["1", "", "HEY YOUR RIGHT!", "", "Tyypillä on about 1 oikeeta vastausta.", "", "Kysymys 2"]);
    await expectCells(page, 8, 0, "1", colour.lightGreen);
    await expectCells(page, 10, 0, "HEY YOUR RIGHT!", colour.lightCyan);
    await expectCells(page, 12, 0, "Tyypillä on about ", colour.green);
    await expectCells(page, 12, 18, "1", colour.white);
    await expectCells(page, 12, 19, " oikeeta vastausta.", colour.green);
  });

  // Ctrl+Z has no meaning in a page: it is the key of byte 26, shown as its glyph, one of the PC
  // font's file for the rest of code page 437, which the browser fetches only to draw such a glyph.
  for (const { key, shown, restOfFont } of [
    { key: "a", shown: "A", restOfFont: "unloaded" },
    { key: "Control+z", shown: "→", restOfFont: "loaded" },
  ]) {
    test(`a wrong key (${key}) is echoed as ${shown} in the PC font, with the blinking red verdict`, async () => {
      const page = await openQuiz(session);
      assert.ok(await page.evaluate(restOfFontIs, "unloaded"), "the first question needs no glyph of the rest");
      await page.keyboard.press(key);
      await waitForLine(page, "Kysymys 2");
      await expectCells(page, 8, 0, shown, colour.lightGreen);
      await waitUntil(page, restOfFontIs, restOfFont);
      assert.ok(await drawnInPcFont(page, shown), `${shown} in the PC font`);
      await expectCells(page, 10, 0, "YOU SUCK!", colour.red, true);
      assert.equal((await screenLines(page))[12], "Tyypillä on about 0 oikeeta vastausta.");
      // The emulator does not draw blink: the page's overlay over the verdict's cells does, and comes and goes.
      assert.deepEqual(await blinkOverlays(page), [{ line: 10, column: 0, columns: 9, rows: 1 }]);
      assert.deepEqual(await overlayOpacities(page, 15000), ["0", "1"]);
    });
  }

  test("a run started again draws its blinking verdict too: the screen's reset forgets the last run's", async () => {
    const page = await openQuiz(session);
    await page.keyboard.press("a");
    await waitForLine(page, "Kysymys 2");
    assert.deepEqual(await blinkOverlays(page), [{ line: 10, column: 0, columns: 9, rows: 1 }]);
    await page.keyboard.press("Control+C");
    assert.equal(await exitCode(page), 255);
    await page.click('a[href="#quiz"]');
    await waitUntil(page, () => window.tuperalomina.lastRun.exitCode === null && document.querySelector(".blink-off") === null);
    await waitForLine(page, "3) Ateenassa");
    await page.keyboard.press("a");
    await waitForLine(page, "Kysymys 2");
    assert.deepEqual(await blinkOverlays(page), [{ line: 10, column: 0, columns: 9, rows: 1 }]);
  });

  describe("where the system asks for less motion", () => {
    const lessMotion = useBrowser({ reducedMotion: true });
    test("the blinking verdict stays visible and steady", async () => {
      const page = await openQuiz(lessMotion);
      await page.keyboard.press("a");
      await waitForLine(page, "Kysymys 2");
      assert.deepEqual(await blinkOverlays(page), [{ line: 10, column: 0, columns: 9, rows: 1 }]);
      assert.deepEqual(await overlayOpacities(page, 1000), ["0"], "the overlay never covers the text in a second");
    });
  });

  test("sixty answers typed at once, the credits, and the final line with echo and Backspace", async () => {
    const page = await openQuiz(session);
    await page.keyboard.type(rightAnswers);
    await waitForLine(page, credits);
    const lines = await screenLines(page);
    assert.deepEqual(questionHeaders(lines), Array.from({ length: 60 }, (_, i) => `Kysymys ${i + 1}`));
    const creditsLine = lines.lastIndexOf(credits);
    assert.deepEqual(lines.slice(creditsLine - 2, creditsLine), ["Tyypillä on about 60 oikeeta vastausta.", ""]);
    await expectCells(page, creditsLine, 0, credits, colour.green);

    await page.keyboard.type("ok");
    await waitForLine(page, "ok");
    await page.keyboard.press("Backspace");
    await waitForLine(page, "o");
    assert.equal(await page.evaluate(() => window.tuperalomina.lastRun.exitCode), null, "only Enter ends the final wait");
    await page.keyboard.press("Enter");
    assert.equal(await exitCode(page), 0);
    assert.match(await textContent(page, "#status"), /exit code 0/);
    assert.equal((await screenLines(page))[0], "TUPERALOMINA V1.0", "the screen is not cleared at the end");
  });

  for (const { breakKey, place, keys, before: shownBefore } of [
    { breakKey: "Control+C", place: "at the first question", keys: "", before: "3) Ateenassa" },
    { breakKey: "Control+C", place: "at the final wait", keys: rightAnswers, before: credits },
    { breakKey: "Control+Pause", place: "at the first question", keys: "", before: "3) Ateenassa" },
  ]) {
    test(`${breakKey} ${place} shows ^C and ends with 255`, async () => {
      const page = await openQuiz(session);
      await page.keyboard.type(keys);
      await waitForLine(page, shownBefore);
      await page.keyboard.press(breakKey);
      assert.equal(await exitCode(page), 255);
      const lines = await screenLines(page);
      assert.deepEqual(lines.slice(-2), [shownBefore, "^C"]);
      assert.match(await textContent(page, "#status"), /exit code 255/);
    });
  }

  // After a right answer to question 1, each key in turn: its zero answers one question, its second code the next.
  test("each key a PC gives as two codes answers two questions with them", async () => {
    const page = await openQuiz(session);
    await page.keyboard.type("1");
    for (const { name } of pcKeys) {
      // Puppeteer's "-" is the keypad's; the top row's is "Minus" there, as WebDriver has no names of keys' places.
      await page.keyboard.press(engine === "webkit" ? name : name.replace(/\+-$/, "+Minus"));
    }
    await waitForLine(page, `Kysymys ${2 * pcKeys.length + 2}`);
    const lines = await screenLines(page);
    pcKeys.forEach(({ name, echo }, i) => {
      const zeroAnswered = lines.indexOf(`Kysymys ${2 + 2 * i}`);
      const codeAnswered = lines.indexOf(`Kysymys ${3 + 2 * i}`);
      assert.deepEqual([lines[zeroAnswered + 6], lines[codeAnswered + 6]], ["", echo], name);
    });
  });

  // After a right answer to question 1: the key's zero answers question 2, its scan code question 3.
  for (const { key, scanCodeShown, verdict, count } of [
    { key: "F1", scanCodeShown: ";", verdict: "YOU SUCK!", count: 1 },
    { key: "Alt+n", scanCodeShown: "1", verdict: "HEY YOUR RIGHT!", count: 2 },
  ]) {
    test(`${key} gives two codes, which answer two questions`, async () => {
      const page = await openQuiz(session);
      await page.keyboard.type("1");
      await page.keyboard.press(key);
      await waitForLine(page, "Kysymys 4");
      const lines = await screenLines(page);
      const header2 = lines.indexOf("Kysymys 2");
      const header3 = lines.indexOf("Kysymys 3");
      assert.deepEqual([lines[header2 + 6], lines[header2 + 8]], ["", "YOU SUCK!"], "the zero shows as an empty cell");
      assert.deepEqual(
        [lines[header3 + 6], lines[header3 + 8], lines[header3 + 10]],
        [scanCodeShown, verdict, `Tyypillä on about ${count} oikeeta vastausta.`],
      );
    });
  }
});
