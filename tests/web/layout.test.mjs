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
// Phones' pages: a touch screen, which Firefox has only from its launch.
const phones = useBrowser({ touch: true });
// WebKitGTK takes a touch screen (any-pointer: coarse) from a touch device of GDK's, which Xvfb cannot have
// (its devices are XTEST's, with no touch class).
const noPhone = `${engine} has no touch screen on Xvfb`;
// The smallest font the screen takes (web/screen.mjs), legible in any window.
const smallestFontSizePx = 10;

// The boxes of the screen, its frame and the touch keys, the page's width, the font size, and whether the hint to turn or widen shows;
// once the page's own font is in the screen, whose cells the page fits then (a fallback's are taller).
async function layout(page) {
  await waitUntil(page, () => window.tuperalomina.terminal.options.fontFamily.startsWith('"CP437 DejaVu Sans Mono"'));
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
      // The page's width, and its width on screen, without the page's scrollbar.
      pageWidth: document.documentElement.scrollWidth,
      pageWidthShown: document.documentElement.clientWidth,
      fontSizePx: window.tuperalomina.terminal.options.fontSize,
      // Whether the user can scroll the frame sideways, and the screen with it scrolled as far right as it goes.
      frameScrollsSideways: ["auto", "scroll"].includes(getComputedStyle(document.getElementById("terminal")).overflowX),
      screenAtFrameEnd: (() => {
        const frame = document.getElementById("terminal");
        frame.scrollLeft = frame.scrollWidth;
        const found = box(".xterm-screen");
        frame.scrollLeft = 0;
        return found;
      })(),
      turnHint: getComputedStyle(document.getElementById("turn-hint")).display !== "none",
    };
  });
}

// Without the system's focus on its window a page has an active element but nothing matches :focus;
// WebKitGTK's window, on an X server with no window manager, gets it from xdotool (webdriver.mjs).
async function assertWindowFocused(page) {
  assert.ok(await page.evaluate(() => document.hasFocus()), `${engine}'s window has the system's focus`);
}

function focusInScreen(page) {
  return page.evaluate(() => document.getElementById("terminal").contains(document.activeElement));
}

describe("the page around the screen", () => {
  // Narrow: the 80 columns do not fit at the smallest font the page takes; the screen keeps it and scrolls sideways.
  for (const { name, width, height, phone, narrow } of [
    { name: "a phone held sideways", width: 844, height: 390, phone: true, narrow: false },
    { name: "a phone held upright", width: 390, height: 844, phone: true, narrow: true },
    { name: "a small phone upright", width: 320, height: 568, phone: true, narrow: true },
    { name: "a narrow desktop window", width: 320, height: 480, phone: false, narrow: true },
    { name: "a small laptop", width: 1024, height: 600, phone: false, narrow: false },
    { name: "a large screen", width: 1920, height: 1080, phone: false, narrow: false },
  ]) {
    // Firefox's cells at the smallest font are 13 px high (Chromium's and WebKitGTK's 11; 13.3 at a phone's
    // device pixel ratio): in a phone's window under 600 px the 25 rows, the keys and the status take more
    // than its height, and the page scrolls down to the status, as in a Firefox on a phone
    // (docs/development.md).
    const rowsTooHigh =
      phone && engine === "firefox" && height < 600 && "Firefox's rows at 10 px are 13 px high: with the keys and the status they do not fit a phone's window under 600 px high";
    const skip = (phone && !can.phone && noPhone) || rowsTooHigh;
    const fits = narrow ? `the font at its smallest, ${smallestFontSizePx} px, and the screen scrolling sideways` : "the font as large as they allow";
    test(`on ${name} (${width}x${height}) the 80x25 screen, the keys and the status fit, ${fits}`, { skip }, async () => {
      const page = await openQuiz(phone ? phones : session, { viewport: { width, height, phone } });
      const found = await layout(page);
      assert.deepEqual(found.viewport, { width, height }, "the viewport as asked");
      const within = (part, what, { across = width, down = height } = {}) =>
        assert.ok(part.left >= 0 && part.top >= 0 && part.right <= across && part.bottom <= down, `${what} at ${JSON.stringify(part)}`);
      // A desktop window that narrow, and as short, has the page scroll down to the rest of the screen and the status.
      const pageDown = phone || !narrow ? height : Infinity;
      within(found.frame, "the screen's frame", { down: pageDown });
      within(found.status, "the status", { down: pageDown });
      assert.equal(found.touchKeys !== null, phone, "touch keys where there is a touch screen only");
      if (phone) {
        within(found.touchKeys, "the touch keys");
      }
      assert.ok(found.pageWidth <= found.pageWidthShown, `the page itself never scrolls sideways: ${found.pageWidth} px in ${found.pageWidthShown}`);
      assert.ok(found.screen.height <= found.frame.height + 0.5, `the 25 rows within the frame: ${found.screen.height} px in ${found.frame.height}`);
      if (narrow) {
        assert.equal(found.fontSizePx, smallestFontSizePx, `the smallest font, in a frame of ${found.frame.width} px`);
        assert.ok(found.frameScrollsSideways, "the frame scrolls sideways");
        assert.ok(found.screenAtFrameEnd.right <= found.frame.right + 0.5, `the 80th column scrolled into the frame: ${JSON.stringify(found.screenAtFrameEnd)}`);
      } else {
        within(found.screen, "the screen");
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
      }
      assert.equal(found.turnHint, narrow, "the hint to scroll, turn the phone or widen the window, when the screen is wider than its frame");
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
      await page.evaluate(() => [document.activeElement.matches("button"), document.activeElement.id]),
      [true, "contrast-switch"],
    );
    await page.keyboard.press("Tab");
    assert.equal(await focusInScreen(page), true);
    await page.keyboard.type("1");
    await waitForLine(page, "Kysymys 2");
    assert.deepEqual((await screenLines(page)).slice(8, 11), ["1", "", "HEY YOUR RIGHT!"], "Shift+Tab was no answer");
  });

  test("each control and the screen, reached by keyboard, shows the page's own focus ring", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    await waitForLine(page, "Press Enter to start the quiz.");
    await assertWindowFocused(page);
    // The outline of the focused control, or of the screen's frame when its input has the focus.
    const ring = () =>
      page.evaluate(() => {
        const focused = document.activeElement;
        const shown = focused.closest("#terminal") ?? focused;
        const { outlineStyle, outlineWidth, outlineColor } = getComputedStyle(shown);
        return { focused: focused.id || focused.textContent.trim() || focused.className, outlineStyle, outlineWidth, outlineColor };
      });
    const pageRing = { outlineStyle: "solid", outlineWidth: "3px", outlineColor: "rgb(255, 255, 85)" };
    const rings = [];
    // Back from the screen through the controls, then forward to the screen again.
    for (let i = 0; i < 5; ++i) {
      await page.keyboard.press("Shift+Tab");
      rings.push(await ring());
    }
    for (let i = 0; i < 5; ++i) {
      await page.keyboard.press("Tab");
    }
    rings.push(await ring());
    assert.deepEqual(
      rings,
      ["contrast-switch", "sweep3", "sweep2", "sweep1", "Tietovisa / Quiz", "xterm-helper-textarea"].map((focused) => ({ focused, ...pageRing })),
    );
  });

  test("the way out of the screen is said on its input, to a screen reader and on the page, while the input has the keys", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    await waitForLine(page, "Press Enter to start the quiz.");
    const said = "Shift+Tab vie pois ruudusta. Shift+Tab leaves the screen.";
    assert.equal(
      await page.evaluate(() => document.getElementById(window.tuperalomina.terminal.textarea.getAttribute("aria-describedby"))?.textContent),
      said,
      "the input's description",
    );
    await assertWindowFocused(page);
    const help = () =>
      page.evaluate(() => {
        const description = document.getElementById(document.activeElement.getAttribute("aria-describedby"));
        return {
          inScreen: document.getElementById("terminal").contains(document.activeElement),
          description: description?.textContent ?? null,
          shown: getComputedStyle(document.getElementById("screen-help")).visibility === "visible",
        };
      });
    assert.deepEqual(await help(), { inScreen: true, description: said, shown: true });
    await page.keyboard.press("Shift+Tab");
    assert.deepEqual(await help(), { inScreen: false, description: null, shown: false }, "the hint goes with the focus");
    await page.keyboard.press("Tab");
    assert.deepEqual(await help(), { inScreen: true, description: said, shown: true });
  });

  const blinks = (page) => page.evaluate(() => window.tuperalomina.terminal.options.cursorBlink);
  test("the cursor blinks, and stops blinking once less motion is asked for while the page is open", async () => {
    const page = await openQuiz(session);
    assert.equal(await blinks(page), true);
    await page.setSystemSettings({ reducedMotion: true });
    await waitUntil(page, () => window.tuperalomina.terminal.options.cursorBlink === false);
  });

  describe("where the system asks for less motion", () => {
    const lessMotion = useBrowser({ reducedMotion: true });
    test("the cursor does not blink, where it blinks in a page opened without", async () => {
      const page = await openQuiz(lessMotion);
      assert.equal(await blinks(page), false);
      assert.equal(await blinks(await openQuiz(session)), true);
    });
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
