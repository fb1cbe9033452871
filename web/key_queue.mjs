// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Keys typed but not yet read by the program, the bytes a terminal sends for
// keys pressed before the terminal emulator is there, and for the keys that
// xterm.js sends otherwise than a PC's terminal does.

// Byte arrays in the order typed, with a read offset into the first.
export class KeyQueue {
  constructor() {
    /** @type {Uint8Array[]} */
    this.chunks = [];
    this.offset = 0;
  }

  get empty() {
    return this.chunks.length === 0;
  }

  /** @param {Uint8Array} bytes */
  push(bytes) {
    if (bytes.length > 0) {
      this.chunks.push(bytes);
    }
  }

  /**
   * Up to `capacity` bytes from the front, as one array.
   * @param {number} capacity
   */
  take(capacity) {
    const taken = new Uint8Array(capacity);
    let count = 0;
    while (count < capacity && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const part = chunk.subarray(this.offset, this.offset + capacity - count);
      taken.set(part, count);
      count += part.length;
      this.offset += part.length;
      if (this.offset === chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    return taken.subarray(0, count);
  }

  clear() {
    this.chunks = [];
    this.offset = 0;
  }
}

/**
 * What xterm.js sends for each key without modifiers, in its normal cursor mode.
 * @type {Record<string, string>}
 */
const bytesOfNamedKey = {
  Enter: "\r", Backspace: "\x7f", Escape: "\x1b", Tab: "\t",
  ArrowUp: "\x1b[A", ArrowDown: "\x1b[B", ArrowRight: "\x1b[C", ArrowLeft: "\x1b[D",
  Home: "\x1b[H", End: "\x1b[F", Insert: "\x1b[2~", Delete: "\x1b[3~", PageUp: "\x1b[5~", PageDown: "\x1b[6~",
  F1: "\x1bOP", F2: "\x1bOQ", F3: "\x1bOR", F4: "\x1bOS", F5: "\x1b[15~", F6: "\x1b[17~",
  F7: "\x1b[18~", F8: "\x1b[19~", F9: "\x1b[20~", F10: "\x1b[21~", F11: "\x1b[23~", F12: "\x1b[24~",
};

/**
 * The text the terminal would have sent for these `KeyboardEvent.key` values; keys it sends nothing for are left out.
 * @param {string[]} keys
 */
export function textOfKeys(keys) {
  return keys.map((key) => ([...key].length === 1 ? key : bytesOfNamedKey[key] ?? "")).join("");
}

/**
 * The keys of the PC's top row by where they are on the keyboard, with the character each has there.
 * @type {Record<string, string>}
 */
const topRowCharacters = {
  Digit1: "1", Digit2: "2", Digit3: "3", Digit4: "4", Digit5: "5", Digit6: "6", Digit7: "7", Digit8: "8",
  Digit9: "9", Digit0: "0", Minus: "-", Equal: "=",
};

/**
 * What a terminal sends for a key that xterm.js sends otherwise, or null for every other key: Alt with
 * a key of the top row is Esc and that key (xterm.js misses Firefox's - and =), which the program reads
 * as the PC's Alt code; Ctrl+2 is NUL, the PC's Ctrl+2 (xterm.js sends 2). Keys are known by where
 * they are, as a PC's BIOS knows them.
 * @param {{ code: string, altKey: boolean, ctrlKey: boolean, metaKey: boolean }} event
 * @returns {string | null}
 */
export function textOfPcKey({ code, altKey, ctrlKey, metaKey }) {
  if (metaKey) {
    return null;
  }
  if (altKey && !ctrlKey && code in topRowCharacters) {
    return `\x1b${topRowCharacters[code]}`;
  }
  if (ctrlKey && !altKey && code === "Digit2") {
    return "\x00";
  }
  return null;
}
