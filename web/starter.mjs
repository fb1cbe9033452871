// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Starting a program: each start is a run of a fresh instance of the program's WebAssembly
// module on the one screen, one run at a time, and the status line says how it goes.
import { audioContext, whenAudioSettled } from "./audio.mjs";
import { keepOfflineCopy } from "./offline.mjs";
import { Run } from "./run.mjs";

/** @typedef {import("./screen.mjs").Screen} Screen */
/** @typedef {import("./program_loader.mjs").ProgramLoader} ProgramLoader */

// Runs `task` in a new turn of the event loop, without the clamping that nested timers get.
const taskChannel = new MessageChannel();
/** @type {(() => void)[]} */
const queuedTasks = [];
taskChannel.port1.onmessage = () => /** @type {() => void} */ (queuedTasks.shift())();
/** @param {() => void} task */
function nextTurn(task) {
  queuedTasks.push(task);
  taskChannel.port2.postMessage(null);
}

export class Starter {
  /**
   * @param {object} page
   * @param {Screen} page.screen the page's screen
   * @param {HTMLElement} page.statusLine the element that says how a run goes
   * @param {ProgramLoader} page.loader
   * @param {(run: Run) => void} page.onRun called with each new run before its program starts
   */
  constructor({ screen, statusLine, loader, onRun }) {
    this.screen = screen;
    this.statusLine = statusLine;
    this.loader = loader;
    this.onRun = onRun;
    /** @type {Run | null} The latest run, ended or not. */
    this.latestRun = null;
    /** @type {string | null} The program the latest start asked for: of starts that wait together for a run to end, only it goes on. */
    this.latestStartName = null;
  }

  // The run whose program has not ended yet, if there is one.
  get running() {
    return this.latestRun?.running ? this.latestRun : null;
  }

  /** @param {string} text */
  showStatus(text, isProblem = false) {
    this.statusLine.textContent = text;
    this.statusLine.classList.toggle("problem", isProblem);
  }

  /**
   * A wait for the user, once what the program wrote before it is on the screen: from the first one on, the
   * site's copy for offline use may be fetched; a wait for a line is a wait for Enter, said.
   * @param {Run} run
   * @param {string} awaited
   */
  showWaiting(run, awaited) {
    if (awaited !== "key" && awaited !== "line") {
      return;
    }
    this.screen.terminal.write("", () => {
      keepOfflineCopy();
      if (awaited === "line" && run === this.running) {
        this.showStatus(`${run.name}: odottaa Enteriä / waits for Enter`);
      }
    });
  }

  /** @param {Run} run */
  showEnd(run) {
    if (run.exitCode === null) {
      this.showStatus(`${run.name}: kaatui / crashed`, true);
      return;
    }
    const silent = run.name !== "quiz" && run.sampleRate === 0 ? " (ilman ääntä / without sound: press its link to hear it)" : "";
    this.showStatus(
      `${run.name}: päättyi, paluukoodi ${run.exitCode} / ended with exit code ${run.exitCode}${silent}. ` +
        "Enter aloittaa uudelleen / Enter starts it again.",
    );
  }

  /**
   * Starts a program, with `typedAhead`, the bytes of keys typed before it, as its first keys; a
   * program still running is first ended as by a hang-up: break, then its exit. Never rejects: a
   * start that fails says so on the status line.
   * @param {string} name
   */
  async start(name, typedAhead = new Uint8Array(0)) {
    const { screen, loader } = this;
    const { terminal } = screen;
    /** @type {Run | null} */
    let started = null;
    /** @param {unknown} error */
    const couldNotStart = (error) => {
      this.showStatus(`${name}: ei käynnistynyt / could not start: ${/** @type {Error | undefined} */ (error)?.message || error}`, true);
      started?.crash(error);
    };
    try {
      this.latestStartName = name;
      const previous = this.running;
      if (previous) {
        previous.requestBreak();
        await previous.ended;
        if (this.latestStartName !== name || this.running) {
          return;  // a later start has taken over, or an equal one has already begun
        }
      }
      const run = new Run(name, { terminal, audioContext, nextTurn });
      started = run;
      run.addEventListener("wait", (event) => this.showWaiting(run, /** @type {CustomEvent<{ for: string }>} */ (event).detail.for));
      this.latestRun = run;
      this.onRun(run);
      this.showStatus(`${name}: käynnissä / running`);
      terminal.focus();
      run.type(typedAhead);
      if (typeof WebAssembly !== "object") {
        this.showStatus("Tämä selain ei osaa WebAssemblyä. / This browser has no WebAssembly.", true);
        run.crash(new Error("no WebAssembly"));
        return;
      }
      // Each run gets a screen holding nothing of the run before.
      screen.clear();
      // Files loaded already (boot.js began with the program the address names) take no turn of the
      // event loop here, so that the program writes its first screen before the screen's first frame.
      const [{ startProgram, compiled }] = await Promise.all([loader.load(name), whenAudioSettled()]);
      try {
        await startProgram({
          host: run.host(),
          // Called at the program's exit only, not when main first returns to the page to wait.
          onExit: (exitCode) => run.finish(exitCode),
          // At once, from the module compiled before: the program's main runs in this call. Instantiated
          // so, the exports are given back too, as Emscripten takes them (3.1.69 in place of those
          // receiveInstance set; 3.1.6 ignores them): {} would leave the program none.
          instantiateWasm: (imports, receiveInstance) => {
            try {
              return receiveInstance(new WebAssembly.Instance(compiled, imports), compiled) ?? {};
            } catch (error) {
              couldNotStart(error);
              return {};
            }
          },
          print: () => {},
          printErr: (/** @type {string} */ text) => console.warn(text),
        });
      } catch (error) {
        if (/** @type {Error | undefined} */ (error)?.name !== "ExitStatus") {
          throw error;
        }
      }
      await run.ended;
      if (this.latestRun === run) {
        this.showEnd(run);
      }
    } catch (error) {
      couldNotStart(error);
    }
  }
}
