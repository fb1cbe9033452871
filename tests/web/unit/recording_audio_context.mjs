// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A stand-in for a running WebAudio context that records each buffer started on it: when,
// and its samples; for the tests of the sound's scheduling and of a run's sound.

export function recordingContext(sampleRate) {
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
