// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// An xterm.js addon that draws blinking text: xterm.js keeps the blink
// attribute but does not draw it, so each run of blinking cells gets a
// decoration in the background colour that comes and goes, all in one phase,
// as the PC's blinking text did. style.css gives it its animation, this its
// period: the PC's, the C++'s pc_blink_period_ms, handed over by the build.
import { blinkPeriodMs } from "build-facts";

/** @typedef {import("@xterm/xterm").Terminal} Terminal */

export class BlinkAddon {
  constructor() {
    /** @type {Terminal | null} The terminal, once the addon is loaded into it. */
    this.terminal = null;
    this.firstLineToScan = 0;
    /** @type {Set<string>} */
    this.overlaid = new Set();
    /** @type {import("@xterm/xterm").IDisposable[]} */
    this.subscriptions = [];
  }

  /** @param {Terminal} terminal */
  activate(terminal) {
    this.terminal = terminal;
    this.subscriptions = [
      terminal.onWriteParsed(() => this.scanNewLines()),
      // The full reset (RIS) drops the decorations with the lines; the terminal's own handler runs after this one.
      terminal.parser.registerEscHandler({ final: "c" }, () => {
        this.firstLineToScan = 0;
        this.overlaid.clear();
        return false;
      }),
    ];
  }

  dispose() {
    this.subscriptions.forEach((subscription) => subscription.dispose());
  }

  // From the first line not yet complete to the cursor's, which may still grow.
  scanNewLines() {
    const terminal = /** @type {Terminal} */ (this.terminal);
    const { cols } = terminal;
    const buffer = terminal.buffer.active;
    const cursorLine = buffer.baseY + buffer.cursorY;
    // One cell object read into again and again: this runs after every write.
    const cell = buffer.getNullCell();
    for (let y = this.firstLineToScan; y <= cursorLine; ++y) {
      const line = buffer.getLine(y);
      for (let x = 0; line && x < cols; ) {
        const start = x;
        while (x < cols && line.getCell(x, cell)?.isBlink()) {
          ++x;
        }
        if (x > start) {
          this.overlay(y, start, x - start, cursorLine);
        } else {
          ++x;
        }
      }
    }
    this.firstLineToScan = cursorLine;
  }

  /**
   * @param {number} y
   * @param {number} x
   * @param {number} width
   * @param {number} cursorLine
   */
  overlay(y, x, width, cursorLine) {
    const key = `${y}:${x}:${width}`;
    if (this.overlaid.has(key)) {
      return;
    }
    this.overlaid.add(key);
    const terminal = /** @type {Terminal} */ (this.terminal);
    const marker = terminal.registerMarker(y - cursorLine);
    const decoration = marker && terminal.registerDecoration({ marker, x, width, layer: "top" });
    decoration?.onRender((element) => {
      element.classList.add("blink-off");
      element.style.animationDuration = `${blinkPeriodMs}ms`;
      element.style.animationDelay = `-${performance.now() % blinkPeriodMs}ms`;
    });
  }
}
