// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A run's host object as the console edges use it, against a stand-in for the
// terminal: what it hands over per turn, which keys wake the program in their
// own event, its writes and waits as the page gets them, the break key, and
// the listeners it leaves behind.
import assert from "node:assert/strict";
import { test } from "node:test";

import { bytesPerTurn, keyBytesAtMost, Run } from "../../../web/run.mjs";
import { recordingContext } from "./recording_audio_context.mjs";

// Node.js 18 (Debian 12's) has Event but not yet the browsers' CustomEvent,
// with which a run tells what its program does.
globalThis.CustomEvent ??= class CustomEvent extends Event {
  constructor(type, init = {}) {
    super(type, init);
    this.detail = init.detail ?? null;
  }
};

// The parts of an xterm.js terminal a run uses, counting the listeners on it.
function fakeTerminal() {
  const dataListeners = new Set();
  const keyListeners = new Set();
  return {
    written: [],
    write(bytes) {
      this.written.push(bytes);
    },
    onData(listener) {
      dataListeners.add(listener);
      return { dispose: () => dataListeners.delete(listener) };
    },
    textarea: {
      addEventListener: (type, listener) => type === "keydown" && keyListeners.add(listener),
      removeEventListener: (type, listener) => type === "keydown" && keyListeners.delete(listener),
    },
    typeText: (text) => dataListeners.forEach((listener) => listener(text)),
    pressKey: (event) => keyListeners.forEach((listener) => listener(event)),
    listeners: () => dataListeners.size + keyListeners.size,
  };
}

function newRun(terminal = fakeTerminal(), audioContext = null) {
  const turns = { count: 0 };
  const run = new Run("quiz", {
    terminal,
    audioContext: () => audioContext,
    nextTurn: (task) => {
      ++turns.count;
      setImmediate(task);
    },
  });
  return { run, host: run.host(), terminal, turns };
}

// Takes keys as the terminal edge does, `capacity` at a time (256 as it does), until none come in this turn.
function takeAll(host, capacity = 256) {
  let count = 0;
  for (let bytes = host.take(capacity); bytes.length > 0; bytes = host.take(capacity)) {
    assert.ok(bytes.length <= capacity, `${bytes.length} bytes for room for ${capacity}`);
    count += bytes.length;
  }
  return count;
}

test("a long paste is handed over at most one limit's worth per turn of the page", async () => {
  // 1000: room that does not divide the limit.
  for (const capacity of [256, 1000]) {
    const { run, host, turns } = newRun();
    const pasted = 2 * bytesPerTurn + 1808;
    run.type(new Uint8Array(pasted));
    const takenPerTurn = [];
    await new Promise((done) => {
      const programTurn = () => {
        takenPerTurn.push(takeAll(host, capacity));
        if (run.keys.empty) {
          done();
        } else {
          host.wait("key", -1, programTurn);
        }
      };
      programTurn();
    });
    assert.deepEqual(takenPerTurn, [bytesPerTurn, bytesPerTurn, 1808], `room for ${capacity}`);
    assert.equal(turns.count, 2, "the page had a turn between each two handovers");
  }
});

test("one key's bytes wake a waiting program before the key's event returns; more bytes or a break in a later turn", async () => {
  for (const { input, now } of [
    { input: (terminal) => terminal.typeText("1"), now: true },
    { input: (terminal) => terminal.typeText("ä"), now: true },
    { input: (terminal) => terminal.typeText("\x1b[24;6~"), now: true },
    // One key of an emoji keyboard, eight bytes: a thumb and its skin tone.
    { input: (terminal) => terminal.typeText("\u{1f44d}\u{1f3fd}"), now: true },
    { input: (terminal) => terminal.typeText("1".repeat(keyBytesAtMost + 1)), now: false },
    { input: (terminal) => terminal.typeText("\x03"), now: false },
    { input: (terminal) => terminal.pressKey({ key: "Cancel", code: "Pause", ctrlKey: true }), now: false },
  ]) {
    const { host, terminal, turns } = newRun();
    let woken = false;
    const wokenLater = new Promise((resolve) => host.wait("key", -1, (keysCame) => resolve(((woken = true), keysCame))));
    input(terminal);
    assert.deepEqual([woken, turns.count], now ? [true, 0] : [false, 1], String(input));
    assert.equal(await wokenLater, true, "woken as by keys");
  }
});

test("what the program writes in a turn reaches the terminal as one write when it waits, sleeps, drains or exits", async () => {
  for (const { end, told } of [
    { end: (host) => host.wait("key", -1, () => {}), told: "wait for key" },
    { end: (host) => host.wait("line", -1, () => {}), told: "wait for line" },
    { end: (host) => host.sleep(1, () => {}), told: "wait for time" },
    { end: (host) => host.audioDrain(() => {}), told: "wait for sound" },
    { end: (host, run) => run.finish(0), told: "end 0" },
  ]) {
    const { run, host, terminal } = newRun();
    const events = [];
    for (const type of ["write", "wait", "end"]) {
      run.addEventListener(type, ({ detail }) => events.push({ write: `write ${detail.bytes}`, wait: `wait for ${detail.for}`, end: `end ${detail.exitCode}` }[type]));
    }
    host.write(Uint8Array.of(1, 2));
    host.write(Uint8Array.of(3));
    assert.deepEqual(terminal.written, [], "nothing before the turn ends");
    end(host, run);
    assert.deepEqual(terminal.written, [Uint8Array.of(1, 2, 3)], told);
    assert.deepEqual(events, ["write 1,2,3", told]);
  }
});

test("Ctrl+C in the keys, or the break key, requests a break and drops the keys typed", () => {
  for (const press of [
    (terminal) => terminal.typeText("12\x0334"),
    (terminal) => terminal.typeText("\x03"),
    (terminal) => terminal.pressKey({ key: "Cancel", code: "Pause", ctrlKey: true }),
    (terminal) => terminal.pressKey({ key: "Pause", code: "Pause", ctrlKey: true }),
    // A laptop's own Break key (Fn+B), without Ctrl.
    (terminal) => terminal.pressKey({ key: "Cancel", code: "Pause", ctrlKey: false }),
  ]) {
    const { run, host, terminal } = newRun();
    terminal.typeText("5");
    press(terminal);
    assert.deepEqual([host.breakRequested(), run.keys.empty], [true, true], String(press));
  }
  for (const key of [{ key: "Pause", code: "Pause", ctrlKey: false }, { key: "b", code: "KeyB", ctrlKey: true }]) {
    const { host, terminal } = newRun();
    terminal.pressKey(key);
    assert.equal(host.breakRequested(), false, `Pause alone, or Ctrl with another key, is no break: ${JSON.stringify(key)}`);
  }
});

test("a wait ends when keys come, with true, or when its time is up, with false", async () => {
  const { host, terminal } = newRun();
  const woken = (timeoutMs, typed) =>
    new Promise((resolve) => {
      host.wait("key", timeoutMs, resolve);
      if (typed) {
        terminal.typeText(typed);
      }
    });
  assert.equal(await woken(10000, "1"), true);
  takeAll(host);
  terminal.typeText("2");
  assert.equal(await woken(10000), true, "keys typed before the wait");
  takeAll(host);
  assert.equal(await woken(0), false, "a wait of 0 ms looks and returns");
  const startedAt = performance.now();
  assert.equal(await woken(30), false);
  assert.ok(performance.now() - startedAt >= 29, "not before its time");
});

test("an ended run leaves no listener on the terminal and takes no more keys", async () => {
  const { run, terminal } = newRun();
  const ends = [];
  run.addEventListener("end", ({ detail }) => ends.push(detail.exitCode));
  assert.equal(terminal.listeners(), 2);
  run.finish(0);
  assert.equal(terminal.listeners(), 0);
  terminal.typeText("1");
  run.finish(1);
  assert.deepEqual([run.keys.empty, run.exitCode, ends, await run.ended], [true, 0, [0], 0], "the first end holds");
});

test("a program that throws ends its run with no exit code, told on the console; its exit's unwinding is no crash", async () => {
  const errors = [];
  const consoleError = console.error;
  console.error = (error) => errors.push(error);
  try {
    const exit = Object.assign(new Error(), { name: "ExitStatus" });
    for (const [thrown, exitCode, told] of [[new TypeError("broken"), null, 1], [undefined, null, 1], [exit, 3, 0]]) {
      errors.length = 0;
      const { run, host } = newRun();
      await new Promise((done) =>
        host.sleep(0, () => {
          done();
          if (thrown === exit) {
            run.finish(3);
          }
          throw thrown;
        }),
      );
      assert.deepEqual([await run.ended, errors.length], [exitCode, told], String(thrown?.name));
    }
  } finally {
    console.error = consoleError;
  }
});

test("keys the program discards are not read; a turn that wrote nothing writes nothing", () => {
  const { run, host, terminal } = newRun();
  const writes = [];
  run.addEventListener("write", ({ detail }) => writes.push(detail.bytes));
  terminal.typeText("123");
  host.discardInput();
  assert.equal(host.take(256).length, 0);
  host.wait("key", -1, () => {});
  host.write(Uint8Array.of(7));
  host.wait("key", -1, () => {});
  host.wait("key", -1, () => {});
  assert.deepEqual([terminal.written, writes], [[Uint8Array.of(7)], [Uint8Array.of(7)]]);
});

test("a sleep wakes the program once its time has passed, not before", async () => {
  const { host } = newRun();
  const startedAt = performance.now();
  await new Promise((resolve) => host.sleep(30, resolve));
  assert.ok(performance.now() - startedAt >= 30, "not before its time");
});

// Runs `task` with the page's timers taken over by `setTimeout`, as a clock the test drives.
function withTimers(setTimeout, task) {
  const pageSetTimeout = globalThis.setTimeout;
  globalThis.setTimeout = setTimeout;
  try {
    task();
  } finally {
    globalThis.setTimeout = pageSetTimeout;
  }
}

test("a drain wakes the program once the sound it wrote has played on the audio clock, looking again when it should have", () => {
  const context = recordingContext(1000);
  context.currentTime = 1;
  const { host } = newRun(fakeTerminal(), context);
  host.audioOpen();
  // 20 ms of sound after the 30 ms lead.
  host.audioWrite(new Int16Array(20));
  const looks = [];
  let drained = false;
  withTimers((look, ms) => looks.push({ look, ms }), () => host.audioDrain(() => (drained = true)));
  assert.equal(drained, false, "not while it plays");
  assert.equal(looks.length, 1);
  assert.ok(Math.abs(looks[0].ms - 50) < 1e-6, `looks again in ${looks[0].ms} ms, when the 50 ms left have played`);
  context.currentTime = 2;
  looks[0].look();
  assert.equal(drained, true);
});

test("a wait with no limit is ended by keys alone, however much time passes", () => {
  const { host, terminal } = newRun();
  const wakes = [];
  // Every timer's time passes at once.
  withTimers((task) => task(), () => host.wait("key", -1, (keysCame) => wakes.push(keysCame)));
  assert.deepEqual(wakes, []);
  terminal.typeText("1");
  assert.deepEqual(wakes, [true]);
});

test("the sound opens at a running context's rate and plays what the program writes on its clock; without one, no sound", () => {
  const suspended = { ...recordingContext(48000), state: "suspended" };
  for (const [context, rate] of [[null, 0], [suspended, 0], [recordingContext(48000), 48000]]) {
    assert.equal(newRun(fakeTerminal(), context).host.audioOpen(), rate, String(context?.state));
  }
  const context = recordingContext(1000);
  context.currentTime = 1;
  const { run, host } = newRun(fakeTerminal(), context);
  const playsUntil = [];
  run.addEventListener("samples", ({ detail }) => playsUntil.push(detail.until));
  assert.equal(host.audioOpen(), 1000);
  host.audioWrite(Int16Array.of(16384, 0));
  assert.deepEqual(context.started, [{ when: 1.03, samples: [0.5, 0] }]);
  assert.deepEqual(playsUntil, [1.032]);
});
