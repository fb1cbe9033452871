// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen's colours as drawn: the PC's by default, the high-contrast palette where the
// system asks for more contrast or the page's switch is pressed, and back.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { highContrastPalette, pcPalette } from "../../web/palette.mjs";
import { openQuiz, useBrowser, waitForLine, waitUntil } from "./browser.mjs";

const session = useBrowser();

// The colours the first question's rule (blue) and number (light blue) are drawn in, and the switch's state.
function drawn(page) {
  return page.evaluate(() => {
    const colour = (selector) => getComputedStyle(document.querySelector(`#terminal .xterm-rows ${selector}`)).color;
    return {
      blue: colour("span.xterm-fg-4"),
      brightBlue: colour("span.xterm-fg-12"),
      pressed: document.getElementById("contrast-switch").getAttribute("aria-pressed"),
    };
  });
}

function rgb(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

function expected(palette, pressed) {
  return { blue: rgb(palette.blue), brightBlue: rgb(palette.brightBlue), pressed: String(pressed) };
}

// What is drawn once the rule is in `palette`'s blue, or when that does not come, for the assertion to show.
async function drawnIn(page, palette) {
  const blue = rgb(palette.blue);
  await waitUntil(
    page,
    (blue) => {
      const rule = document.querySelector("#terminal .xterm-rows span.xterm-fg-4");
      return rule && getComputedStyle(rule).color === blue;
    },
    blue,
  ).catch(() => {});
  return drawn(page);
}

describe("the high-contrast palette", () => {
  test("the PC's colours by default; the switch brightens them, and pressed again gives the PC's back", async () => {
    const page = await openQuiz(session);
    assert.deepEqual(await drawnIn(page, pcPalette), expected(pcPalette, false));
    await page.click("#contrast-switch");
    assert.deepEqual(await drawnIn(page, highContrastPalette), expected(highContrastPalette, true));
    await page.click("#contrast-switch");
    assert.deepEqual(await drawnIn(page, pcPalette), expected(pcPalette, false));
  });

  test("once the system asks for more contrast under an open page, the brighter colours", async () => {
    const page = await openQuiz(session);
    assert.deepEqual(await drawnIn(page, pcPalette), expected(pcPalette, false));
    await page.setSystemSettings({ moreContrast: true });
    assert.deepEqual(await drawnIn(page, highContrastPalette), expected(highContrastPalette, true));
  });

  describe("where the system asks for more contrast", () => {
    const moreContrast = useBrowser({ moreContrast: true });
    test("the brighter colours from the start, also on a fresh load, and the switch can give the PC's", async () => {
      const page = await openQuiz(moreContrast);
      assert.deepEqual(await drawnIn(page, highContrastPalette), expected(highContrastPalette, true));
      await page.goto(`${moreContrast.siteUrl}index.html#quiz`);
      await waitForLine(page, "3) Ateenassa");
      assert.deepEqual(await drawnIn(page, highContrastPalette), expected(highContrastPalette, true), "on a fresh load");
      await page.click("#contrast-switch");
      assert.deepEqual(await drawnIn(page, pcPalette), expected(pcPalette, false));
    });
  });
});
