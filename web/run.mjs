// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// One start of one program, from loading to its exit code, and the host
// object through which its console edges reach the page (see
// console/web/web_host.js). A run listens to the screen only while it lasts.
import { SampleScheduler } from "./audio.mjs";
import { KeyQueue } from "./key_queue.mjs";

// Keys handed to the program without returning to the page, so that a long paste cannot freeze it.
export const bytesPerTurn = 4096;

const encoder = new TextEncoder();

function isBreakKey(event) {
  // Ctrl+Break, where the keyboard has it, reaches the page as the key "Cancel".
  return event.key === "Cancel" || (event.ctrlKey && event.code === "Pause");
}

export class Run {
  // `terminal`: the xterm.js terminal; `audioContext()`: the page's context or null;
  // `nextTurn(task)`: runs the task in a later turn of the event loop;
  // `onWaitForKeys(run)`: told when the program waits for keys with no time limit.
  constructor(name, { terminal, audioContext, nextTurn, onWaitForKeys = () => {} }) {
    this.name = name;
    this.terminal = terminal;
    this.audioContext = audioContext;
    this.nextTurn = nextTurn;
    this.onWaitForKeys = onWaitForKeys;
    this.keys = new KeyQueue();
    this.breakFlag = false;
    this.waiter = null;
    this.bytesThisTurn = 0;
    this.exitCode = null;
    this.sampleRate = 0;
    this.samples = [];
    this.scheduler = null;
    this.startedAt = performance.now();
    this.endedAt = null;
    this.audioTimeAtEnd = null;
    this.ended = new Promise((resolve) => {
      this.resolveEnded = resolve;
    });
    const onKeyDown = (event) => {
      if (isBreakKey(event)) {
        this.requestBreak();
      }
    };
    terminal.textarea.addEventListener("keydown", onKeyDown);
    // Dropped when the program ends.
    this.listeners = [
      terminal.onData((data) => this.typeText(data)),
      { dispose: () => terminal.textarea.removeEventListener("keydown", onKeyDown) },
    ];
  }

  // Ctrl+C is the break key, as a terminal's interrupt key is; what follows it in the same input goes too.
  typeText(text) {
    const interrupt = text.indexOf("\x03");
    this.type(encoder.encode(interrupt < 0 ? text : text.slice(0, interrupt)));
    if (interrupt >= 0) {
      this.requestBreak();
    }
  }

  type(bytes) {
    this.keys.push(bytes);
    this.wakeWaiter(true);
  }

  requestBreak() {
    this.breakFlag = true;
    this.keys.clear();
    this.wakeWaiter(true);
  }

  wakeWaiter(keysCame) {
    const waiter = this.waiter;
    if (!waiter) {
      return;
    }
    this.waiter = null;
    clearTimeout(waiter.timer);
    // A new turn of the event loop: the page draws and takes events between two waits.
    this.nextTurn(() => this.resume(waiter.wakeUp, keysCame));
  }

  // Continues the program; its exit unwinds out of it as an ExitStatus, which ends the run.
  resume(wakeUp, value) {
    this.bytesThisTurn = 0;
    try {
      wakeUp(value);
    } catch (error) {
      if (error?.name !== "ExitStatus") {
        this.crash(error);
      }
    }
  }

  // The program's exit code, or null when it crashed or could not start.
  finish(exitCode) {
    if (this.endedAt !== null) {
      return;
    }
    this.exitCode = exitCode;
    this.endedAt = performance.now();
    this.audioTimeAtEnd = this.audioContext()?.currentTime ?? null;
    clearTimeout(this.waiter?.timer);
    this.waiter = null;
    for (const listener of this.listeners.splice(0)) {
      listener.dispose();
    }
    this.resolveEnded(exitCode);
  }

  crash(error) {
    console.error(error);
    this.finish(null);
  }

  // Where the last sample scheduled ends, in frames of the audio clock.
  get nextFrame() {
    return this.scheduler?.nextFrame ?? 0;
  }

  // Samples handed to WebAudio in this run, as one array.
  allSamples() {
    const all = new Int16Array(this.samples.reduce((sum, chunk) => sum + chunk.length, 0));
    let at = 0;
    for (const chunk of this.samples) {
      all.set(chunk, at);
      at += chunk.length;
    }
    return all;
  }

  host() {
    return {
      write: (bytes) => this.terminal.write(bytes),
      take: (capacity) => {
        if (this.bytesThisTurn >= bytesPerTurn) {
          return new Uint8Array(0);
        }
        const bytes = this.keys.take(Math.min(capacity, bytesPerTurn - this.bytesThisTurn));
        this.bytesThisTurn += bytes.length;
        return bytes;
      },
      wait: (timeoutMs, wakeUp) => {
        this.waiter = { wakeUp, timer: null };
        if (!this.keys.empty || this.breakFlag) {
          this.wakeWaiter(true);
        } else if (timeoutMs >= 0) {
          this.waiter.timer = setTimeout(() => {
            this.waiter = null;
            this.resume(wakeUp, false);
          }, timeoutMs);
        } else {
          this.onWaitForKeys(this);
        }
      },
      breakRequested: () => this.breakFlag,
      discardInput: () => this.keys.clear(),
      audioOpen: () => {
        const context = this.audioContext();
        this.sampleRate = context?.state === "running" ? context.sampleRate : 0;
        this.scheduler = this.sampleRate > 0 ? new SampleScheduler(context) : null;
        return this.sampleRate;
      },
      audioWrite: (samples) => {
        this.samples.push(samples);
        this.scheduler.play(samples);
      },
      audioDrain: (wakeUp) => this.whenPlayed(() => this.resume(wakeUp)),
      sleep: (ms, wakeUp) => this.sleep(ms, () => this.resume(wakeUp)),
    };
  }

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

  // Timers are throttled in hidden tabs and clamped when nested, so a wait of a
  // millisecond or two turns over the event loop until its time has come.
  sleep(ms, done) {
    const until = performance.now() + ms;
    const check = () => (performance.now() >= until ? done() : this.nextTurn(check));
    this.nextTurn(check);
  }
}
