// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page's sound: one WebAudio context for all runs, opened in a user
// gesture, and the scheduling of a run's samples on its clock.

// How far ahead of the audio clock the first samples of a sweep are scheduled.
const leadSeconds = 0.03;
// How long a start waits for the browser to allow sound.
const unlockWaitMs = 300;

/** @type {AudioContext | null} */
let context = null;

// The context, or null before the first gesture or where there is no WebAudio.
export function audioContext() {
  return context;
}

// Creates or resumes the context; browsers allow it only in a user gesture.
export function unlockAudio() {
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) {
    return;
  }
  context ??= new AudioContextClass();
  if (context.state === "suspended") {
    context.resume().catch(() => {});
  }
}

// Resolves once the context runs, or after a short wait when the browser keeps it suspended.
export function whenAudioSettled() {
  if (!context || context.state === "running") {
    return Promise.resolve();
  }
  return Promise.race([
    context.resume().catch(() => {}),
    new Promise((resolve) => setTimeout(resolve, unlockWaitMs)),
  ]);
}

// Plays chunks of 16-bit samples one right after the other, sample-exact on the context's clock.
export class SampleScheduler {
  /** @param {AudioContext} context */
  constructor(context) {
    this.context = context;
    // The frame on the audio clock where the next chunk starts.
    this.nextFrame = 0;
  }

  /** @param {Int16Array} samples */
  play(samples) {
    const { context } = this;
    const rate = context.sampleRate;
    if (this.nextFrame / rate < context.currentTime) {
      // The first samples, or the page fell behind: start anew just ahead of the clock.
      this.nextFrame = Math.ceil((context.currentTime + leadSeconds) * rate);
    }
    const buffer = context.createBuffer(1, samples.length, rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; ++i) {
      channel[i] = samples[i] / 32768;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(this.nextFrame / rate);
    this.nextFrame += samples.length;
  }

  // Seconds until everything scheduled has played; 0 once it has, or when the clock has stopped.
  secondsLeft() {
    const left = this.nextFrame / this.context.sampleRate - this.context.currentTime;
    return this.context.state === "running" && left > 0 ? left : 0;
  }
}
