// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The key queue and the bytes of keys pressed before the terminal is there.
import assert from "node:assert/strict";
import { test } from "node:test";

import { KeyQueue, textOfKeys, textOfPcKey } from "../../../web/key_queue.mjs";

const bytes = (text) => new TextEncoder().encode(text);
const text = (array) => new TextDecoder().decode(array);

test("the queue hands out its bytes in order, across and within the chunks typed", () => {
  const queue = new KeyQueue();
  for (const chunk of ["abc", "", "de", "fghij"]) {
    queue.push(bytes(chunk));
  }
  assert.deepEqual([2, 3, 1, 10, 4].map((capacity) => text(queue.take(capacity))), ["ab", "cde", "f", "ghij", ""]);
  assert.equal(queue.empty, true);
  queue.push(bytes("xyz"));
  queue.take(1);
  queue.clear();
  assert.deepEqual([queue.empty, text(queue.take(5))], [true, ""]);
  queue.push(bytes(""));
  assert.equal(queue.empty, true, "a key that sends nothing leaves it empty");
  queue.push(bytes("a"));
  queue.push(bytes("bcdef"));
  assert.deepEqual([text(queue.take(3)), text(queue.take(9))], ["abc", "def"], "a later chunk longer than the room left");
});

test("keys pressed early give what xterm.js would have sent for them", () => {
  for (const [keys, sent] of [
    [["1", "a", "ä"], "1aä"],
    [["Enter", "Backspace", "Escape", "Tab"], "\r\x7f\x1b\t"],
    [["F1", "F2", "F3", "F4"], "\x1bOP\x1bOQ\x1bOR\x1bOS"],
    [["F5", "F6", "F7", "F8"], "\x1b[15~\x1b[17~\x1b[18~\x1b[19~"],
    [["F9", "F10", "F11", "F12"], "\x1b[20~\x1b[21~\x1b[23~\x1b[24~"],
    [["ArrowUp", "ArrowDown", "ArrowRight", "ArrowLeft"], "\x1b[A\x1b[B\x1b[C\x1b[D"],
    [["Home", "End", "Insert", "Delete", "PageUp", "PageDown"], "\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~"],
    [["Shift", "CapsLock", "Dead", "2"], "2"],
  ]) {
    assert.equal(textOfKeys(keys), sent, keys.join(" "));
  }
});

test("Alt with a key of the top row and Ctrl+2 give what a PC's terminal sends, by where the key is", () => {
  const key = (code, modifiers) => ({ code, altKey: false, ctrlKey: false, metaKey: false, ...modifiers });
  for (const [event, sent] of [
    // The whole top row, left to right.
    ...[..."1234567890"].map((digit) => [key(`Digit${digit}`, { altKey: true }), `\x1b${digit}`]),
    [key("Minus", { altKey: true }), "\x1b-"],
    [key("Equal", { altKey: true }), "\x1b="],
    [key("Digit2", { ctrlKey: true }), "\x00"],
    [key("Digit2", { ctrlKey: true, shiftKey: true }), "\x00"],
    [key("Digit2", {}), null],
    [key("Digit3", { ctrlKey: true }), null],
    [key("KeyN", { altKey: true }), null],
    [key("Digit1", { altKey: true, ctrlKey: true }), null],
    [key("Digit1", { altKey: true, metaKey: true }), null],
  ]) {
    assert.equal(textOfPcKey(event), sent, JSON.stringify(event));
  }
});
