// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page's sound context, opened and resumed as browsers allow it, and the scheduling of a
// run's samples on the audio clock, against stand-ins for WebAudio.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";

import { SampleScheduler } from "../../../web/audio.mjs";
import { recordingContext } from "./recording_audio_context.mjs";

// The module once more, as a page loaded anew: it holds the page's one context.
let loads = 0;
const freshAudio = () => import(`${new URL("../../../web/audio.mjs", import.meta.url)}?load=${++loads}`);

// A browser's AudioContext that starts in `state` and whose resume runs it in a later turn, or
// never settles where the browser keeps it suspended (no gesture yet, sound blocked for the site).
function browserAudioContext(state, { resumes = true } = {}) {
  return class {
    constructor() {
      this.state = state;
      this.resumes = 0;
    }

    resume() {
      ++this.resumes;
      return new Promise((resolve) => resumes && setImmediate(() => resolve((this.state = "running"))));
    }
  };
}

afterEach(() => delete globalThis.window);

test("without WebAudio a gesture opens no context and a start does not wait for sound", async () => {
  globalThis.window = {};
  const { audioContext, unlockAudio, whenAudioSettled } = await freshAudio();
  unlockAudio();
  assert.equal(audioContext(), null);
  await whenAudioSettled();
});

test("the first gesture opens the one context, the prefixed one where that is all there is, and each gesture resumes it while suspended", async () => {
  for (const [name, state, resumes] of [["AudioContext", "running", 0], ["webkitAudioContext", "running", 0], ["AudioContext", "suspended", 2]]) {
    const AudioContextClass = browserAudioContext(state, { resumes: false });
    globalThis.window = { [name]: AudioContextClass };
    const { audioContext, unlockAudio } = await freshAudio();
    assert.equal(audioContext(), null, "none before a gesture");
    unlockAudio();
    const context = audioContext();
    assert.ok(context instanceof AudioContextClass, name);
    unlockAudio();
    assert.equal(audioContext(), context, "one context for all runs");
    assert.equal(context.resumes, resumes, `${name} ${state}`);
  }
});

test("a start waits until the context runs, or a short while when the browser keeps it suspended", { timeout: 10_000 }, async () => {
  for (const resumes of [true, false]) {
    globalThis.window = { AudioContext: browserAudioContext("suspended", { resumes }) };
    const { audioContext, unlockAudio, whenAudioSettled } = await freshAudio();
    unlockAudio();
    await whenAudioSettled();
    assert.equal(audioContext().state, resumes ? "running" : "suspended");
  }
});

test("chunks play one right after the other, from just ahead of the clock, and anew after falling behind", () => {
  const context = recordingContext(1000);
  const scheduler = new SampleScheduler(context);
  context.currentTime = 1;
  scheduler.play(Int16Array.of(16384, -32768));
  scheduler.play(Int16Array.of(0, 0, 0));
  assert.ok(Math.abs(scheduler.secondsLeft() - 0.035) < 1e-9, `${scheduler.secondsLeft()} s left`);
  context.currentTime = 2;
  assert.equal(scheduler.secondsLeft(), 0, "all has played");
  scheduler.play(Int16Array.of(1));
  assert.deepEqual(context.started, [
    { when: 1.03, samples: [0.5, -1] },
    { when: 1.032, samples: [0, 0, 0] },
    { when: 2.03, samples: [1 / 32768] },
  ]);
  context.state = "suspended";
  assert.equal(scheduler.secondsLeft(), 0, "a stopped clock plays nothing more");
});

test("a chunk due just as the clock reaches it plays then, with no gap", () => {
  const context = recordingContext(1000);
  const scheduler = new SampleScheduler(context);
  context.currentTime = 1;
  scheduler.play(Int16Array.of(0, 0));
  context.currentTime = 1.032;
  scheduler.play(Int16Array.of(0));
  assert.deepEqual(context.started.map(({ when }) => when), [1.03, 1.032]);
});
