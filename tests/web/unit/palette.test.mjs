// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen's two palettes against WCAG's contrast ratio on the black screen: which PC
// colours fall short, and that the high-contrast palette brightens just those, past 4.5:1.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { followPalette, highContrastPalette, pcPalette } from "../../../web/palette.mjs";

// WCAG 2's relative luminance of an sRGB colour "#rrggbb".
function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const channel = parseInt(hex.slice(i, i + 2), 16) / 255;
    return channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(foreground, background) {
  const [lighter, darker] = [luminance(foreground), luminance(background)].sort((a, b) => b - a);
  return (lighter + 0.05) / (darker + 0.05);
}

// Hue in whole degrees of "#rrggbb"; null for a grey, which has none.
function hue(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const max = Math.max(r, g, b);
  const chroma = max - Math.min(r, g, b);
  if (chroma === 0) {
    return null;
  }
  const sector = max === r ? (g - b) / chroma + 6 : max === g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
  return Math.round(sector * 60) % 360;
}

const wcagAA = 4.5;
// The 15 colours text is drawn in: black is the screen itself.
const textColours = Object.keys(pcPalette).filter((name) => !["black", "background"].includes(name));

describe("the screen's palettes", () => {
  test("in the PC's palette, dark grey, red, brown, magenta, blue and light blue are under 4.5:1 on black", () => {
    const ratios = Object.fromEntries(
      textColours.filter((name) => contrast(pcPalette[name], pcPalette.background) < wcagAA).map((name) => [name, contrast(pcPalette[name], pcPalette.background).toFixed(2)]),
    );
    assert.deepEqual(ratios, { red: "2.71", yellow: "4.01", blue: "1.58", magenta: "3.29", brightBlack: "2.82", brightBlue: "4.13" });
  });

  for (const name of textColours) {
    test(`${name}: at least 4.5:1 on black in the high-contrast palette, brightened from the PC's only where it was under`, () => {
      const [pc, high] = [pcPalette[name], highContrastPalette[name]];
      const ratio = contrast(high, highContrastPalette.background);
      assert.ok(ratio >= wcagAA, `${high} on black is ${ratio.toFixed(2)}:1`);
      if (contrast(pc, pcPalette.background) >= wcagAA) {
        assert.equal(high, pc);
      } else {
        assert.ok(luminance(high) > luminance(pc), `${high} is brighter than ${pc}`);
        assert.equal(hue(high), hue(pc), `${high} has the hue of ${pc}`);
      }
    });
  }

  test("the high-contrast palette keeps the 16 colours apart and the screen black", () => {
    const colours = Object.entries(highContrastPalette).filter(([name]) => !["foreground", "background", "cursor"].includes(name));
    assert.equal(new Set(colours.map(([, hex]) => hex)).size, 16, JSON.stringify(colours));
    for (const palette of [pcPalette, highContrastPalette]) {
      assert.deepEqual([palette.black, palette.background], ["#000000", "#000000"], "black cells as black as the screen");
    }
  });
});

// The system's contrast setting as the browser's matchMedia gives it, which the test changes.
function systemContrast(more) {
  const listeners = [];
  globalThis.matchMedia = (query) => ({
    get matches() {
      return query === "(prefers-contrast: more)" && more;
    },
    addEventListener: (type, listener) => type === "change" && listeners.push(listener),
  });
  return {
    change(toMore) {
      more = toMore;
      listeners.forEach((listener) => listener());
    },
  };
}

// The page's switch: a button whose attributes and clicks the palette's code uses.
function toggleButton() {
  const attributes = new Map();
  const clicks = [];
  return {
    setAttribute: (name, value) => attributes.set(name, value),
    getAttribute: (name) => attributes.get(name) ?? null,
    addEventListener: (type, listener) => type === "click" && clicks.push(listener),
    click: () => clicks.forEach((listener) => listener()),
  };
}

test("the palette follows the system's contrast setting until the switch is pressed, which then chooses, and says which in aria-pressed", () => {
  for (const more of [false, true]) {
    const system = systemContrast(more);
    const toggle = toggleButton();
    const applied = [];
    followPalette(toggle, (palette) => applied.push(palette === highContrastPalette ? "high" : palette === pcPalette ? "pc" : palette));
    const seen = () => [applied.at(-1), toggle.getAttribute("aria-pressed")];
    assert.deepEqual(seen(), more ? ["high", "true"] : ["pc", "false"], "the system's at the start");
    system.change(!more);
    assert.deepEqual(seen(), more ? ["pc", "false"] : ["high", "true"], "the system's when it changes");
    toggle.click();
    assert.deepEqual(seen(), more ? ["high", "true"] : ["pc", "false"], "the other one when pressed");
    system.change(more);
    system.change(!more);
    assert.deepEqual(seen(), more ? ["high", "true"] : ["pc", "false"], "the switch's after a press, whatever the system says");
    toggle.click();
    assert.deepEqual(seen(), more ? ["pc", "false"] : ["high", "true"], "back when pressed again");
  }
  delete globalThis.matchMedia;
});
