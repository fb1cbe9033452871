// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page: one screen for the four programs, started from their links
// (#quiz, #sweep1, ...); each start is a run of a fresh instance of the
// program's WebAssembly module. This module wires the page's controls, the
// status line and focus to the screen and the runs.
import { audioContext, unlockAudio, whenAudioSettled } from "./audio.mjs";
import { textOfKeys } from "./key_queue.mjs";
import { keepOfflineCopy } from "./offline.mjs";
import { Run } from "./run.mjs";
import { Screen } from "./screen.mjs";

const programNames = ["quiz", "sweep1", "sweep2", "sweep3"];

const statusLine = document.getElementById("status");
const encoder = new TextEncoder();
const screen = new Screen(document.getElementById("terminal"));
const { terminal } = screen;

// Runs `task` in a new turn of the event loop, without the clamping that nested timers get.
const taskChannel = new MessageChannel();
const queuedTasks = [];
taskChannel.port1.onmessage = () => queuedTasks.shift()();
function nextTurn(task) {
  queuedTasks.push(task);
  taskChannel.port2.postMessage(null);
}

// The page's interface for the browser tests and the bench; the page itself reads nothing of it. It
// has the terminal, the latest run's record (`lastRun`: name, exitCode, sampleRate, the run's start and
// end on performance.now(), the audio clock at its end, the count of samples handed to WebAudio), and
// gives a "run" event with each new record before its program starts, so that a test can listen to
// the run's own events (`record.run`: its writes, waits and samples) from its start.
const testInterface = Object.assign(new EventTarget(), {
  terminal,
  lastRun: null,
  report(run) {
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
    run.addEventListener("samples", ({ detail }) => (record.samplesHanded += detail.samples.length));
    run.addEventListener("end", ({ detail }) =>
      Object.assign(record, {
        exitCode: detail.exitCode,
        sampleRate: run.sampleRate,
        endedAt: performance.now(),
        audioTimeAtEnd: audioContext()?.currentTime ?? null,
      }),
    );
    this.lastRun = record;
    this.dispatchEvent(new CustomEvent("run", { detail: record }));
  },
});
window.tuperalomina = testInterface;

let currentRun = null;
// The program the latest start asked for: of starts that wait together for a run to end, only it goes on.
let latestStartName = null;
// Each program's module factory and compiled WebAssembly, loaded once per page.
const loadedModules = new Map();
const compiledModules = new Map();
// boot.js has begun to compile the program the address names.
if (window.earlyProgram) {
  compiledModules.set(window.earlyProgram.name, window.earlyProgram.compiled);
}

function showStatus(text, isProblem = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle("problem", isProblem);
}

function markCurrentLink(name) {
  for (const link of document.querySelectorAll("a.program")) {
    link.setAttribute("aria-current", link.hash === `#${name}` ? "true" : "false");
  }
}

function cached(map, name, load) {
  if (!map.has(name)) {
    map.set(name, load());
  }
  return map.get(name);
}

function loadModule(name) {
  // A path made at run time: the bundler leaves the programs' glue, files of their own, to the browser.
  const glue = window.buildFileUrl(`./${name}.js`);
  return cached(loadedModules, name, () => import(glue).then((module) => module.default));
}

function compiledModule(name) {
  return cached(compiledModules, name, () => WebAssembly.compileStreaming(fetch(window.buildFileUrl(`${name}.wasm`))));
}

// The run whose program has not ended yet, if there is one.
function runningRun() {
  return currentRun?.running ? currentRun : null;
}

// A wait for the user, once what the program wrote before it is on the screen: from the first one on, the
// site's copy for offline use may be fetched; a wait for a line is a wait for Enter, said.
function showWaiting(run, awaited) {
  if (awaited !== "key" && awaited !== "line") {
    return;
  }
  terminal.write("", () => {
    keepOfflineCopy();
    if (awaited === "line" && run === runningRun()) {
      showStatus(`${run.name}: odottaa Enteriä / waits for Enter`);
    }
  });
}

function showEnd(run) {
  if (run.exitCode === null) {
    showStatus(`${run.name}: kaatui / crashed`, true);
    return;
  }
  const silent = run.name !== "quiz" && run.sampleRate === 0 ? " (ilman ääntä / without sound: press its link to hear it)" : "";
  showStatus(
    `${run.name}: päättyi, paluukoodi ${run.exitCode} / ended with exit code ${run.exitCode}${silent}. ` +
      "Enter aloittaa uudelleen / Enter starts it again.",
  );
}

// Starts a program; a program still running is first ended as by a hang-up: break, then its exit.
async function start(name) {
  latestStartName = name;
  const previous = runningRun();
  if (previous) {
    previous.requestBreak();
    await previous.ended;
    if (latestStartName !== name || runningRun()) {
      return;  // a later start has taken over, or an equal one has already begun
    }
  }
  const run = new Run(name, { terminal, audioContext, nextTurn });
  run.addEventListener("wait", ({ detail }) => showWaiting(run, detail.for));
  currentRun = run;
  testInterface.report(run);
  markCurrentLink(name);
  showStatus(`${name}: käynnissä / running`);
  terminal.focus();
  if (typeof WebAssembly !== "object") {
    showStatus("Tämä selain ei osaa WebAssemblyä. / This browser has no WebAssembly.", true);
    run.crash(new Error("no WebAssembly"));
    return;
  }
  // The program's files are fetched while the screen is cleared.
  const loaded = Promise.all([loadModule(name), whenAudioSettled(), compiledModule(name)]);
  loaded.catch(() => {});  // handled where it is awaited, below
  // Each run gets a screen holding nothing of the run before.
  await screen.clear();
  const couldNotStart = (error) => {
    showStatus(`${name}: ei käynnistynyt / could not start: ${error.message || error}`, true);
    run.crash(error);
  };
  try {
    const [startProgram, , compiled] = await loaded;
    await startProgram({
      host: run.host(),
      // Called at the program's exit only, not when main first returns to the page to wait.
      onExit: (exitCode) => run.finish(exitCode),
      instantiateWasm: (imports, receiveInstance) => {
        WebAssembly.instantiate(compiled, imports)
          .then((instance) => receiveInstance(instance, compiled))
          .catch(couldNotStart);
        return {};
      },
      print: () => {},
      printErr: (text) => console.warn(text),
    });
  } catch (error) {
    if (error?.name !== "ExitStatus") {
      couldNotStart(error);
      return;
    }
  }
  await run.ended;
  if (currentRun === run) {
    showEnd(run);
  }
}

function programOfHash() {
  const name = location.hash.slice(1);
  return programNames.includes(name) ? name : null;
}

// With no program running, Enter in the screen starts the last one again, or the quiz.
terminal.onData((data) => {
  if (!runningRun() && data === "\r") {
    start(currentRun?.name ?? "quiz");
  }
});

// Shift+Tab leaves the screen, where Tab is a key for the program. Tab is known by its key or, where
// the engine names no key for Shift+Tab (WebKitGTK), by where it is on the keyboard.
terminal.attachCustomKeyEventHandler((event) => !((event.key === "Tab" || event.code === "Tab") && event.shiftKey));
// Said to a screen reader where the keys go in, with the input's name.
terminal.textarea.setAttribute("aria-describedby", "screen-help");

for (const link of document.querySelectorAll("a.program")) {
  link.addEventListener("click", (event) => {
    event.preventDefault();
    unlockAudio();
    history.replaceState(null, "", link.hash);
    start(link.hash.slice(1));
  });
}

for (const button of document.querySelectorAll("#touch-keys button")) {
  button.addEventListener("click", () => {
    unlockAudio();
    const run = runningRun();
    if (button.hasAttribute("data-break")) {
      run?.requestBreak();
    } else if (run) {
      run.type(encoder.encode(button.dataset.keys));
    } else if (button.dataset.keys === "\r") {
      start(currentRun?.name ?? "quiz");
    }
  });
}

// While a program runs, a click on anything but a control gives the keys back to the screen, unless it selects text.
document.addEventListener("click", (event) => {
  if (runningRun() && !event.target.closest("a, button, input, select, textarea, summary") && getSelection().isCollapsed) {
    terminal.focus();
  }
});

window.addEventListener("hashchange", () => {
  const name = programOfHash();
  if (name) {
    start(name);
  }
});
window.addEventListener("keydown", unlockAudio, { capture: true });


const earlyKeys = encoder.encode(textOfKeys(window.keysBeforeStart ?? []));
window.keysBeforeStart = null;
const firstProgram = programOfHash();
if (firstProgram) {
  start(firstProgram);
  currentRun.type(earlyKeys);
} else {
  terminal.write("TUPERALOMINA\r\n\r\nPaina Enter: tietovisa alkaa.\r\nPress Enter to start the quiz.\r\n");
  terminal.focus();
}
