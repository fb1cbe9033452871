// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The scheduling of a run's samples on the audio clock, against a recording stand-in for WebAudio.
import assert from "node:assert/strict";
import { test } from "node:test";

import { SampleScheduler } from "../../../web/audio.mjs";

function recordingContext(sampleRate) {
  const started = [];
  return {
    sampleRate,
    currentTime: 0,
    state: "running",
    destination: {},
    started,
    createBuffer: (channels, length) => {
      const data = new Float32Array(length);
      return { getChannelData: () => data, data };
    },
    createBufferSource: () => ({
      connect() {},
      start(when) {
        started.push({ when, samples: Array.from(this.buffer.data) });
      },
    }),
  };
}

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
