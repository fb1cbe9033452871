// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page around the screen as a user meets it: its size in any window,
// where the keys go, what the status says, and what a screen reader gets.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  can,
  engine,
  credits,
  exitCode,
  newPage,
  openQuiz,
  rightAnswers,
  screenLines,
  textContent,
  useBrowser,
  waitForLine,
  waitUntil,
} from "./browser.mjs";

const session = useBrowser();

// The boxes of the screen, its frame and the touch keys, the font size, and whether the turn hint shows.
function layout(page) {
  return page.evaluate(() => {
    const box = (selector) => {
      const { left, top, right, bottom, width, height } = document.querySelector(selector).getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    return {
      viewport: { width: innerWidth, height: innerHeight },
      screen: box(".xterm-screen"),
      frame: box("#terminal"),
      touchKeys: getComputedStyle(document.getElementById("touch-keys")).display === "none" ? null : box("#touch-keys"),
      status: box("#status"),
      fontSizePx: window.tuperalomina.terminal.options.fontSize,
      turnHint: getComputedStyle(document.getElementById("turn-hint")).display !== "none",
    };
  });
}

function focusInScreen(page) {
  return page.evaluate(() => document.getElementById("terminal").contains(document.activeElement));
}

describe("the page around the screen", () => {
  for (const { name, width, height, phone } of [
    { name: "a phone held sideways", width: 844, height: 390, phone: true },
    { name: "a phone held upright", width: 390, height: 844, phone: true },
    { name: "a small phone upright", width: 320, height: 568, phone: true },
    { name: "a small laptop", width: 1024, height: 600, phone: false },
    { name: "a large screen", width: 1920, height: 1080, phone: false },
  ]) {
    const skip = phone && !can.emulatePhone && `${engine}'s driver has no phone to emulate`;
    test(`on ${name} (${width}x${height}) the 80x25 screen, the keys and the status fit, the font as large as they allow`, { skip }, async () => {
      const page = await openQuiz(session, { viewport: { width, height, phone } });
      const found = await layout(page);
      const within = (part, what) =>
        assert.ok(part.left >= 0 && part.top >= 0 && part.right <= width && part.bottom <= height, `${what} at ${JSON.stringify(part)}`);
      within(found.screen, "the screen");
      within(found.status, "the status");
      assert.equal(found.touchKeys !== null, phone, "touch keys on a phone only");
      if (phone) {
        within(found.touchKeys, "the touch keys");
      }
      assert.ok(found.screen.right <= found.frame.right + 0.5 && found.screen.bottom <= found.frame.bottom + 0.5, "the screen within its frame");
      // As large as allowed: one font size more overflows the frame one way.
      const grown = await page.evaluate(() => {
        const { options } = window.tuperalomina.terminal;
        options.fontSize += 1;
        const { width, height } = document.querySelector(".xterm-screen").getBoundingClientRect();
        options.fontSize -= 1;
        return { width, height };
      });
      assert.ok(
        grown.width > found.frame.width || grown.height > found.frame.height,
        `font ${found.fontSizePx} px in a frame of ${found.frame.width}x${found.frame.height}; one more gives ${JSON.stringify(grown)}`,
      );
      assert.equal(found.turnHint, phone && height > width, "the hint to turn the phone, when it is upright");
    });
  }

  test("the landing page says to press Enter in the screen, and Enter there starts the quiz", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    await waitForLine(page, "Press Enter to start the quiz.");
    assert.match(await textContent(page, "#status"), /Enter starts the quiz/);
    assert.equal(await focusInScreen(page), true, "the keys go to the screen at once");
    await page.keyboard.press("Enter");
    await waitForLine(page, "3) Ateenassa");
    assert.equal(await page.evaluate(() => window.tuperalomina.lastRun.name), "quiz");
    assert.equal((await screenLines(page))[0], "TUPERALOMINA V1.0", "the quiz has the screen to itself");
  });

  test("a click beside the controls gives the keys back to the screen", async () => {
    const page = await openQuiz(session);
    await page.click("#about h2");
    assert.equal(await focusInScreen(page), true);
    await page.keyboard.type("1");
    await waitForLine(page, "HEY YOUR RIGHT!");
  });

  test("Shift+Tab leaves the screen without giving the program a key; Tab comes back", async () => {
    const page = await openQuiz(session);
    await page.keyboard.press("Shift+Tab");
    assert.deepEqual(
      await page.evaluate(() => [document.activeElement.matches("a.program"), document.activeElement.hash]),
      [true, "#sweep3"],
    );
    await page.keyboard.press("Tab");
    assert.equal(await focusInScreen(page), true);
    await page.keyboard.type("1");
    await waitForLine(page, "Kysymys 2");
    assert.deepEqual((await screenLines(page)).slice(8, 11), ["1", "", "HEY YOUR RIGHT!"], "Shift+Tab was no answer");
  });

  test("the status tells of the final wait for Enter, and after the end that Enter starts again, which it does", async () => {
    const page = await openQuiz(session);
    assert.match(await textContent(page, "#status"), /running/);
    await page.keyboard.type(rightAnswers);
    await waitForLine(page, credits);
    await waitUntil(page, () => /waits for Enter/.test(document.getElementById("status").textContent));
    await page.keyboard.press("Enter");
    assert.equal(await exitCode(page), 0);
    assert.match(await textContent(page, "#status"), /ended with exit code 0\. .*Enter starts it again/);
    await page.keyboard.press("Enter");
    await waitForLine(page, "3) Ateenassa");
    assert.deepEqual(await page.evaluate(() => [window.tuperalomina.lastRun.exitCode, window.tuperalomina.lastRun.endedAt]), [null, null]);
    assert.match(await textContent(page, "#status"), /running/);
  });

  test("a screen reader gets the rows, and each question's block as it is written", async () => {
    const page = await openQuiz(session);
    const rowsOfTree = () =>
      [...document.querySelectorAll(".xterm-accessibility-tree [role=listitem]")].map((row) => row.textContent.trim());
    // The tree follows the screen after a short delay.
    await waitUntil(page, () => document.querySelectorAll(".xterm-accessibility-tree [role=listitem]")[7]?.textContent === "3) Ateenassa");
    const rows = await page.evaluate(rowsOfTree);
    assert.deepEqual(rows.slice(4, 8), [
      "Missä järjestettiin ensimmäiset yleisurheilun MM-kisat?",
      "1) Helsingissä",
      "2) Pariisissa",
      "3) Ateenassa",
    ]);
    await page.keyboard.type("a");
    await waitUntil(page, () => document.querySelector(".xterm-accessibility [aria-live]")?.textContent.includes("Kysymys 2"));
    const announced = await page.evaluate(() => document.querySelector(".xterm-accessibility [aria-live]").textContent);
    for (const text of ["YOU SUCK!", "Tyypillä on about 0 oikeeta vastausta.", "Kysymys 2", "1) "]) {
      assert.ok(announced.includes(text), `${JSON.stringify(text)} in ${JSON.stringify(announced)}`);
    }
  });
});
