// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// @ts-check
// The browser edges' calls into the page: each forwards to the host object
// that the page hands to the program when it starts it (Module.host). The
// waits suspend the program through Asyncify until the host wakes it, and
// say what the program waits for: a key, a line, time or the sound. Both
// sides are typed in host_contract.d.ts, which TypeScript checks this against.
mergeInto(LibraryManager.library, {
  web_terminal_write: function (bytes, length) {
    Module.host.write(HEAPU8.slice(bytes, bytes + length));
  },
  web_terminal_take: function (buffer, capacity) {
    const bytes = Module.host.take(capacity);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
  },
  web_terminal_wait: function (timeoutMs, line) {
    const awaited = line ? "line" : "key";
    return Asyncify.handleSleep(function (wakeUp) {
      Module.host.wait(awaited, timeoutMs, function (keysCame) { wakeUp(keysCame ? 1 : 0); });
    });
  },
  web_break_requested: function () {
    return Module.host.breakRequested() ? 1 : 0;
  },
  web_terminal_discard_input: function () {
    Module.host.discardInput();
  },
  web_audio_open: function () {
    return Module.host.audioOpen();
  },
  web_audio_write: function (samples, count) {
    Module.host.audioWrite(HEAP16.slice(samples >> 1, (samples >> 1) + count));
  },
  web_audio_drain: function () {
    return Asyncify.handleSleep(function (wakeUp) { Module.host.audioDrain(function () { wakeUp(0); }); });
  },
  web_clock_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) { Module.host.sleep(ms, function () { wakeUp(0); }); });
  },
});
