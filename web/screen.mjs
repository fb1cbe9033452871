// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen: one xterm.js terminal for all runs, in the PC's colours (or brighter ones) and
// font, with blinking text drawn by its addon, sized to fit its box down to a legible font, and
// scrolled in its box below that.
import { Terminal } from "@xterm/xterm";
import { screenColumns as columns, screenRows as rows } from "build-facts";

import { BlinkAddon } from "./blink_addon.mjs";
import { followPalette } from "./palette.mjs";

const fontFamily = '"CP437 DejaVu Sans Mono", monospace';
// Until the PC font is there: the terminal measures its cells only when the family changes.
const fallbackFontFamily = "monospace";
// The smallest font the screen takes, the low end of the sizes usually held legible on screens:
// DejaVu Sans Mono's cells are then 6 px wide, so the 80 columns fit any window from about 500 px
// (a phone held sideways); a narrower box shows part of the screen, and scrolls.
const smallestFontSizePx = 10;

// The font size at which the font's 80x25 cells should fill the box, from its metrics as a
// canvas has them: the terminal opens at it, so that fit() has nothing to change, and with it
// nothing to measure and draw again. A font not loaded yet gives its fallback's size, a page
// with no 2D canvas none (NaN).
/** @param {DOMRect} box */
function estimatedFontSize(box) {
  const context = document.createElement("canvas").getContext("2d");
  if (!context) {
    return NaN;
  }
  context.font = `100px ${fontFamily}`;
  const metrics = context.measureText("W");
  const cellWidth = metrics.width / 100;
  const cellHeight = (metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) / 100;
  let fontSize = Math.floor(Math.min(box.width / (columns * cellWidth), box.height / (rows * cellHeight)));
  // The terminal rounds each row's height up to whole pixels.
  while (fontSize > smallestFontSizePx && rows * Math.ceil(cellHeight * fontSize) > box.height) {
    fontSize -= 1;
  }
  return Math.max(smallestFontSizePx, fontSize);
}

// The cursor blinks unless the system asks for less motion.
const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)");

export class Screen {
  /**
   * @param {HTMLElement} element the box the terminal fills
   * @param {HTMLElement} contrastSwitch the button that chooses the palette
   */
  constructor(element, contrastSwitch) {
    this.element = element;
    this.terminal = new Terminal({
      cols: columns,
      rows,
      // The PC font when it is there already (it is preloaded), else the fallback until it is.
      fontFamily: document.fonts.check(`16px ${fontFamily}`) ? fontFamily : fallbackFontFamily,
      cursorStyle: "underline",
      cursorBlink: !reducedMotion.matches,
      scrollback: 5000,
      drawBoldTextInBrightColors: false,
      // The rows and what is written to them, for screen readers.
      screenReaderMode: true,
      // For the decorations that draw blinking text; the version is pinned.
      allowProposedApi: true,
    });
    // The PC's colours, or brighter ones where more contrast is asked for; set before open() draws.
    followPalette(contrastSwitch, (palette) => {
      this.terminal.options.theme = palette;
    });
    reducedMotion.addEventListener("change", () => {
      this.terminal.options.cursorBlink = !reducedMotion.matches;
    });
    const fontSize = estimatedFontSize(element.getBoundingClientRect());
    // Where a canvas gives no font metrics, fit() starts from the terminal's own size.
    if (Number.isFinite(fontSize)) {
      this.terminal.options.fontSize = fontSize;
    }
    this.blink = new BlinkAddon();
    this.terminal.loadAddon(this.blink);
    this.terminal.open(element);
    // Refitted whenever the box changes (the window, the orientation, or the page around it), and
    // whenever the cells do: the terminal measures a new font's cells a frame or more after it is set,
    // and a fit made with the old ones would keep the box at their height.
    const refit = new ResizeObserver(() => this.fit());
    refit.observe(element);
    refit.observe(/** @type {HTMLElement} */ (this.terminal.element?.querySelector(".xterm-screen")));
    // The terminal takes keys at once; it measures its cells again once the font is there.
    document.fonts.load(`16px ${fontFamily}`).then(() => {
      this.terminal.options.fontFamily = fontFamily;
      this.fit();
      this.terminal.refresh(0, rows - 1);
    });
  }

  // The largest font with which the 80x25 cells fit the box, by width and by height, and no
  // smaller than the smallest legible one.
  fit() {
    const box = this.element.getBoundingClientRect();
    // The terminal is open, with its screen, from the constructor on.
    const screenElement = /** @type {HTMLElement} */ (this.terminal.element?.querySelector(".xterm-screen"));
    const screen = () => screenElement.getBoundingClientRect();
    const { options } = this.terminal;
    // Set at the terminal's creation, or its default.
    let fontSize = /** @type {number} */ (options.fontSize);
    // The cells grow with the font, though not exactly in proportion: scale, then step down until it fits.
    for (let i = 0; i < 3; ++i) {
      const { width, height } = screen();
      const scale = Math.min(box.width / width, box.height / height);
      const scaled = Math.max(smallestFontSizePx, Math.floor(fontSize * scale));
      if (scaled === fontSize) {
        break;
      }
      fontSize = options.fontSize = scaled;
    }
    while (fontSize > smallestFontSizePx && (screen().width > box.width || screen().height > box.height)) {
      fontSize = options.fontSize = fontSize - 1;
    }
    // At the smallest font the box keeps the 25 rows' height (the page scrolls in a short window),
    // and scrolls sideways in a narrow one.
    const { width, height } = screen();
    this.element.classList.toggle("too-narrow", width > box.width);
    const scrollbarHeight = this.element.offsetHeight - this.element.clientHeight;
    this.element.style.minHeight = fontSize === smallestFontSizePx ? `${height + scrollbarHeight}px` : "";
  }

  // Clears the screen for a new run, after everything written before: the terminal's full reset
  // (RIS), written in line with the writes, so that a run can write at once.
  clear() {
    this.terminal.write("\x1bc");
  }
}
