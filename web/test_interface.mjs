// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page's interface for the browser tests and the bench (window.tuperalomina); the page itself
// reads nothing of it.
import { audioContext } from "./audio.mjs";

/** @typedef {import("@xterm/xterm").Terminal} Terminal */
/** @typedef {import("./run.mjs").Run} Run */
/**
 * @typedef {object} RunRecord
 * @property {Run} run
 * @property {string} name
 * @property {number | null} exitCode
 * @property {number} sampleRate
 * @property {number} startedAt
 * @property {number | null} endedAt
 * @property {number | null} audioTimeAtEnd
 * @property {number} samplesHanded
 */

// It has the terminal, the latest run's record (`lastRun`: name, exitCode, sampleRate, the run's start and
// end on performance.now(), the audio clock at its end, the count of samples handed to WebAudio), and
// gives a "run" event with each new record before its program starts, so that a test can listen to
// the run's own events (`record.run`: its writes, waits and samples) from its start.
export class TestInterface extends EventTarget {
  /** @param {Terminal} terminal */
  constructor(terminal) {
    super();
    this.terminal = terminal;
    /** @type {RunRecord | null} */
    this.lastRun = null;
  }

  /**
   * Called with each new run, before its program starts.
   * @param {Run} run
   */
  report(run) {
    /** @type {RunRecord} */
    const record = {
      run,
      name: run.name,
      exitCode: null,
      sampleRate: 0,
      startedAt: performance.now(),
      endedAt: null,
      audioTimeAtEnd: null,
      samplesHanded: 0,
    };
    run.addEventListener("samples", (event) => {
      record.samplesHanded += /** @type {CustomEvent<{ samples: Int16Array }>} */ (event).detail.samples.length;
    });
    run.addEventListener("end", (event) =>
      Object.assign(record, {
        exitCode: /** @type {CustomEvent<{ exitCode: number | null }>} */ (event).detail.exitCode,
        sampleRate: run.sampleRate,
        endedAt: performance.now(),
        audioTimeAtEnd: audioContext()?.currentTime ?? null,
      }),
    );
    this.lastRun = record;
    this.dispatchEvent(new CustomEvent("run", { detail: record }));
  }
}
