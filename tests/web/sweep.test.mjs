// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The three sweeps in the page: the samples handed to WebAudio and the run's length.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  can,
  engine,
  exitCode,
  listenForSamples,
  newPage,
  referenceSamples,
  screenLines,
  textContent,
  useBrowser,
  waitUntil,
} from "./browser.mjs";

const nominalLengthMs = { sweep1: 16, sweep2: 40, sweep3: 12 };

const session = useBrowser();
// Tried: ALSA's null device as Firefox's output, which runs its audio clock at no rate at all.
const noSound = `${engine} plays no sound on a machine without a sound device`;

// The page's record of its latest run, with the samples it handed to WebAudio when listenForSamples was called before it started.
function lastRun(page) {
  return page.evaluate(() => {
    const run = window.tuperalomina.lastRun;
    return {
      exitCode: run.exitCode,
      sampleRate: run.sampleRate,
      samplesHanded: run.samplesHanded,
      samples: window.heard?.samples ?? [],
      lengthMs: run.endedAt - run.startedAt,
      playedUntilS: window.heard?.until ?? 0,
      audioTimeAtEndS: run.audioTimeAtEnd,
    };
  });
}

describe("sweeps in the browser", () => {
  for (const name of Object.keys(nominalLengthMs)) {
    test(`${name} started from its link plays the tone synth's samples, then ends`, async (t) => {
      const page = await newPage(session);
      await page.goto(session.siteUrl);
      await listenForSamples(page);
      await page.click(`a[href="#${name}"]`);
      assert.equal(await exitCode(page), 0);
      const run = await lastRun(page);
      assert.ok(run.lengthMs >= nominalLengthMs[name], `ended after ${run.lengthMs} ms`);
      if (!can.playSound) {
        assert.deepEqual([run.sampleRate, run.samplesHanded, run.samples.length], [0, 0, 0]);
        t.skip(`${noSound}: it ran silent with its timing`);
        return;
      }
      assert.ok(run.sampleRate > 0, "the click allows sound");
      assert.equal(run.samplesHanded, run.samples.length);
      assert.equal(run.samples.length, Math.round((nominalLengthMs[name] * run.sampleRate) / 1000));
      assert.deepEqual(run.samples, referenceSamples(name, run.sampleRate));
      assert.ok(run.audioTimeAtEndS >= run.playedUntilS, "the sound has played when the program ends");
    });
  }

  // The program's WebAssembly is held back by the server: the run has begun, and the break is taken
  // (the page's flag set) before the program can play a sample, so that on any machine it comes
  // while the sweep has yet to play; the sweep looks at the flag only at its exit.
  test("Ctrl+C during a sweep: the sweep plays to its end, then ^C and 255", async () => {
    const page = await newPage(session);
    await page.goto(session.siteUrl);
    await listenForSamples(page);
    const release = session.hold("sweep2.wasm");
    await page.click('a[href="#sweep2"]');
    await waitUntil(page, () => window.tuperalomina.lastRun?.name === "sweep2");
    await page.keyboard.press("Control+C");
    await waitUntil(page, () => window.tuperalomina.lastRun.run.breakFlag);
    release();
    assert.equal(await exitCode(page), 255);
    const run = await lastRun(page);
    assert.deepEqual(run.samples, can.playSound ? referenceSamples("sweep2", run.sampleRate) : []);
    assert.ok(run.lengthMs >= nominalLengthMs.sweep2, `ended after ${run.lengthMs} ms`);
    assert.deepEqual(await screenLines(page), ["^C"]);
  });

  test("after a sweep has ended, Enter starts that sweep again", async () => {
    const page = await newPage(session);
    await page.goto(`${session.siteUrl}#sweep3`);
    assert.equal(await exitCode(page), 0);
    await page.evaluate(() => {
      window.started = [];
      window.tuperalomina.addEventListener("run", ({ detail }) => window.started.push(detail.name));
    });
    await page.keyboard.press("Enter");
    await waitUntil(page, () => window.started.length > 0);
    assert.equal(await exitCode(page), 0);
    assert.deepEqual(await page.evaluate(() => window.started), ["sweep3"]);
  });

  test("opened by its address, before any gesture allows sound, a sweep runs silent with its timing", async () => {
    const page = await newPage(session);
    await page.goto(`${session.siteUrl}#sweep2`);
    assert.equal(await exitCode(page), 0);
    const run = await lastRun(page);
    assert.deepEqual([run.sampleRate, run.samplesHanded], [0, 0]);
    assert.ok(run.lengthMs >= nominalLengthMs.sweep2, `ended after ${run.lengthMs} ms`);
    assert.match(await textContent(page, "#status"), /exit code 0 .*without sound/);
  });
});
