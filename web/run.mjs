// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// One start of one program, from loading to its exit code, and the host
// object through which its console edges reach the page (typed in
// console/web/host_contract.d.ts). A run listens to the screen only while it lasts.
//
// A run is an EventTarget that tells what its program does:
//   "write"   {bytes}           what it wrote in one turn, handed to the terminal as one write
//   "wait"    {for}             it waits for "key", "line", "time" or "sound"
//   "samples" {samples, until}  16-bit samples handed to WebAudio, which play until `until` on the audio clock (s)
//   "end"     {exitCode}        it has ended: its exit code, or null when it crashed or could not start
import { SampleScheduler } from "./audio.mjs";
import { KeyQueue } from "./key_queue.mjs";

/** @typedef {import("../console/web/host_contract").Host} Host */
/** @typedef {import("@xterm/xterm").Terminal} Terminal */

// Keys handed to the program without returning to the page, so that a long paste cannot freeze it.
export const bytesPerTurn = 4096;
// The most bytes a terminal sends for one key (Ctrl+Shift+F12 is ESC [ 2 4 ; 6 ~): as many
// or fewer wake the program in the key's own event, more (a paste) in a turn of their own.
export const keyBytesAtMost = 8;

const encoder = new TextEncoder();

/** @param {KeyboardEvent} event */
function isBreakKey(event) {
  // Ctrl+Break, where the keyboard has it, reaches the page as the key "Cancel".
  return event.key === "Cancel" || (event.ctrlKey && event.code === "Pause");
}

/**
 * The chunks as one array.
 * @param {Uint8Array[]} chunks
 */
function joined(chunks) {
  const all = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

export class Run extends EventTarget {
  /**
   * @param {string} name the program's
   * @param {object} page
   * @param {Terminal} page.terminal
   * @param {() => AudioContext | null} page.audioContext the page's context, or null
   * @param {(task: () => void) => void} page.nextTurn runs the task in a later turn of the event loop
   */
  constructor(name, { terminal, audioContext, nextTurn }) {
    super();
    this.name = name;
    this.terminal = terminal;
    this.audioContext = audioContext;
    this.nextTurn = nextTurn;
    this.keys = new KeyQueue();
    this.breakFlag = false;
    /**
     * The program's wait for keys: how to wake it, and its time limit's timer.
     * @type {{ wakeUp: (keysCame: boolean) => void, timer: number | undefined } | null}
     */
    this.waiter = null;
    this.bytesThisTurn = 0;
    /** @type {Uint8Array[]} What the program has written in this turn, not yet handed to the terminal. */
    this.output = [];
    this.running = true;
    /** @type {number | null} */
    this.exitCode = null;
    this.sampleRate = 0;
    /** @type {SampleScheduler | null} */
    this.scheduler = null;
    /** @type {(exitCode: number | null) => void} */
    this.resolveEnded = () => {};
    /** @type {Promise<number | null>} */
    this.ended = new Promise((resolve) => {
      this.resolveEnded = resolve;
    });
    /** @param {KeyboardEvent} event */
    const onKeyDown = (event) => {
      if (isBreakKey(event)) {
        this.requestBreak();
      }
    };
    // The page opens its terminal before any run, which gives it its textarea.
    const textarea = /** @type {HTMLTextAreaElement} */ (terminal.textarea);
    textarea.addEventListener("keydown", onKeyDown);
    // Dropped when the program ends.
    this.listeners = [
      terminal.onData((data) => this.typeText(data)),
      { dispose: () => textarea.removeEventListener("keydown", onKeyDown) },
    ];
  }

  /**
   * Ctrl+C is the break key, as a terminal's interrupt key is; what follows it in the same input goes too.
   * @param {string} text
   */
  typeText(text) {
    const interrupt = text.indexOf("\x03");
    this.type(encoder.encode(interrupt < 0 ? text : text.slice(0, interrupt)));
    if (interrupt >= 0) {
      this.requestBreak();
    }
  }

  /**
   * One key's bytes continue a program that waits for keys before the key's event returns, so that
   * what it writes is drawn in the next frame; a paste waits for a turn of its own.
   * @param {Uint8Array} bytes
   */
  type(bytes) {
    this.keys.push(bytes);
    this.wakeWaiter(true, { now: bytes.length > 0 && bytes.length <= keyBytesAtMost });
  }

  requestBreak() {
    this.breakFlag = true;
    this.keys.clear();
    this.wakeWaiter(true);
  }

  /**
   * By default in a new turn of the event loop: the page draws and takes events between two waits.
   * @param {boolean} keysCame
   */
  wakeWaiter(keysCame, { now = false } = {}) {
    const waiter = this.waiter;
    if (!waiter) {
      return;
    }
    this.waiter = null;
    clearTimeout(waiter.timer);
    if (now) {
      this.resume(waiter.wakeUp, keysCame);
    } else {
      this.nextTurn(() => this.resume(waiter.wakeUp, keysCame));
    }
  }

  /**
   * Continues the program; its exit unwinds out of it as an ExitStatus, which ends the run.
   * @template T
   * @param {(value: T) => void} wakeUp
   * @param {T} value
   */
  resume(wakeUp, value) {
    this.bytesThisTurn = 0;
    try {
      wakeUp(value);
    } catch (error) {
      if (/** @type {Error | undefined} */ (error)?.name !== "ExitStatus") {
        this.crash(error);
      }
    }
  }

  // Hands what the program wrote in this turn to the terminal, in one write: xterm.js parses the
  // first write after a key at once, and defers the rest to a later task.
  flush() {
    if (this.output.length === 0) {
      return;
    }
    const bytes = this.output.length === 1 ? this.output[0] : joined(this.output);
    this.output = [];
    this.terminal.write(bytes);
    this.dispatchEvent(new CustomEvent("write", { detail: { bytes } }));
  }

  /**
   * Ends a turn of the program, which now waits for `awaited`.
   * @param {"key" | "line" | "time" | "sound"} awaited
   */
  startWait(awaited) {
    this.flush();
    this.dispatchEvent(new CustomEvent("wait", { detail: { for: awaited } }));
  }

  /**
   * The program's exit code, or null when it crashed or could not start.
   * @param {number | null} exitCode
   */
  finish(exitCode) {
    if (!this.running) {
      return;
    }
    this.flush();
    this.running = false;
    this.exitCode = exitCode;
    clearTimeout(this.waiter?.timer);
    this.waiter = null;
    for (const listener of this.listeners.splice(0)) {
      listener.dispose();
    }
    this.dispatchEvent(new CustomEvent("end", { detail: { exitCode } }));
    this.resolveEnded(exitCode);
  }

  /** @param {unknown} error */
  crash(error) {
    console.error(error);
    this.finish(null);
  }

  /** @returns {Host} */
  host() {
    return {
      write: (bytes) => this.output.push(bytes),
      take: (capacity) => {
        if (this.bytesThisTurn >= bytesPerTurn) {
          return new Uint8Array(0);
        }
        const bytes = this.keys.take(Math.min(capacity, bytesPerTurn - this.bytesThisTurn));
        this.bytesThisTurn += bytes.length;
        return bytes;
      },
      wait: (awaited, timeoutMs, wakeUp) => {
        this.startWait(awaited);
        // Set only now: keys typed while the wait was told of are taken in the next turn.
        this.waiter = { wakeUp, timer: undefined };
        if (!this.keys.empty || this.breakFlag) {
          this.wakeWaiter(true);
        } else if (timeoutMs >= 0) {
          this.waiter.timer = setTimeout(() => {
            this.waiter = null;
            this.resume(wakeUp, false);
          }, timeoutMs);
        }
      },
      breakRequested: () => this.breakFlag,
      discardInput: () => this.keys.clear(),
      audioOpen: () => {
        const context = this.audioContext();
        this.sampleRate = context?.state === "running" ? context.sampleRate : 0;
        this.scheduler = this.sampleRate > 0 ? new SampleScheduler(/** @type {AudioContext} */ (context)) : null;
        return this.sampleRate;
      },
      audioWrite: (samples) => {
        // The program writes only after an open that gave a rate, which made the scheduler.
        const scheduler = /** @type {SampleScheduler} */ (this.scheduler);
        scheduler.play(samples);
        this.dispatchEvent(new CustomEvent("samples", { detail: { samples, until: scheduler.nextFrame / this.sampleRate } }));
      },
      audioDrain: (wakeUp) => {
        this.startWait("sound");
        this.whenPlayed(() => this.resume(wakeUp, undefined));
      },
      // The program's own delays (a sweep's tone steps, the speaker's pauses): pacing it asks
      // for, not a wait for a state, so the time must pass; the page draws and takes keys meanwhile.
      sleep: (ms, wakeUp) => {
        this.startWait("time");
        this.afterMs(ms, () => this.resume(wakeUp, undefined));
      },
    };
  }

  /**
   * Calls `done` once the scheduled sound has played, checking again when the audio clock says it should have.
   * @param {() => void} done
   */
  whenPlayed(done) {
    const check = () => {
      const left = this.scheduler?.secondsLeft() ?? 0;
      if (left === 0) {
        done();
      } else {
        setTimeout(check, left * 1000);
      }
    };
    check();
  }

  /**
   * Calls `done` once `ms` milliseconds have passed. Timers are throttled in hidden tabs and clamped
   * when nested, so a wait of a millisecond or two turns over the event loop until its time has come.
   * @param {number} ms
   * @param {() => void} done
   */
  afterMs(ms, done) {
    const until = performance.now() + ms;
    const check = () => (performance.now() >= until ? done() : this.nextTurn(check));
    this.nextTurn(check);
  }
}
