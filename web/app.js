// The page: one terminal emulator for the four programs, the keys typed into
// it, the sound of the sweeps, and the start and end of each run. Each run is
// a fresh instance of the program's WebAssembly module, started from its
// link (#quiz, #sweep1, ...), which gets a host object for its console edges.
import { Terminal } from "./xterm.mjs";

const programNames = ["quiz", "sweep1", "sweep2", "sweep3"];
const columns = 80;
const rows = 25;
const fontFamily = '"CP437 DejaVu Sans Mono", monospace';
// The font's advance width per unit of font size, for fitting 80 columns.
const fontWidthRatio = 0.6021;
const largestFontSizePx = 22;
// Keys handed to the program without returning to the page, so that a long paste cannot freeze it.
const bytesPerTurn = 4096;
// How far ahead of the audio clock the first samples of a sweep are scheduled.
const audioLeadSeconds = 0.03;
// The PC's text blink: on and off about twice a second (the period is also in style.css).
const blinkPeriodMs = 460;
// How long a start waits for the browser to allow sound.
const audioUnlockWaitMs = 300;

// The PC's 16 text colours, in ANSI order (the console writes PC 1 blue as ANSI 4).
const pcPalette = {
  black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
  blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
  brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
  brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff",
  foreground: "#aaaaaa", background: "#000000", cursor: "#aaaaaa",
};

const statusLine = document.getElementById("status");
const terminalElement = document.getElementById("terminal");
const encoder = new TextEncoder();

const terminal = new Terminal({
  cols: columns,
  rows,
  fontFamily,
  theme: pcPalette,
  cursorStyle: "underline",
  cursorBlink: true,
  scrollback: 5000,
  drawBoldTextInBrightColors: false,
  // For the decorations that draw blinking text; the version is pinned.
  allowProposedApi: true,
});

// xterm.js keeps the blink attribute but does not draw it: each run of
// blinking cells gets an overlay in the background colour that comes and goes,
// all in one phase, as the PC's blinking text did.
class BlinkOverlays {
  constructor(terminal) {
    this.terminal = terminal;
    this.firstLineToScan = 0;
    this.overlaid = new Set();
    terminal.onWriteParsed(() => this.scanNewLines());
  }

  // After the terminal's reset, which drops the overlays with the lines.
  reset() {
    this.firstLineToScan = 0;
    this.overlaid.clear();
  }

  // From the first line not yet complete to the cursor's, which may still grow.
  scanNewLines() {
    const buffer = this.terminal.buffer.active;
    const cursorLine = buffer.baseY + buffer.cursorY;
    // One cell object read into again and again: this runs after every write.
    const cell = buffer.getNullCell();
    for (let y = this.firstLineToScan; y <= cursorLine; ++y) {
      const line = buffer.getLine(y);
      for (let x = 0; line && x < columns; ) {
        const start = x;
        while (x < columns && line.getCell(x, cell)?.isBlink()) {
          ++x;
        }
        if (x > start) {
          this.overlay(y, start, x - start, cursorLine);
        } else {
          ++x;
        }
      }
    }
    this.firstLineToScan = cursorLine;
  }

  overlay(y, x, width, cursorLine) {
    const key = `${y}:${x}:${width}`;
    if (this.overlaid.has(key)) {
      return;
    }
    this.overlaid.add(key);
    const marker = this.terminal.registerMarker(y - cursorLine);
    const decoration = marker && this.terminal.registerDecoration({ marker, x, width, layer: "top" });
    decoration?.onRender((element) => {
      element.classList.add("blink-off");
      element.style.animationDelay = `-${performance.now() % blinkPeriodMs}ms`;
    });
  }
}

// Keys typed but not yet read by the program, in order: byte arrays and a read offset into the first.
class KeyQueue {
  constructor() {
    this.chunks = [];
    this.offset = 0;
  }

  get empty() {
    return this.chunks.length === 0;
  }

  push(bytes) {
    if (bytes.length > 0) {
      this.chunks.push(bytes);
    }
  }

  take(capacity) {
    const taken = new Uint8Array(capacity);
    let count = 0;
    while (count < capacity && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const part = chunk.subarray(this.offset, this.offset + capacity - count);
      taken.set(part, count);
      count += part.length;
      this.offset += part.length;
      if (this.offset === chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    return taken.subarray(0, count);
  }

  clear() {
    this.chunks = [];
    this.offset = 0;
  }
}

// Runs `task` in a new turn of the event loop, without the clamping that nested timers get.
const taskChannel = new MessageChannel();
const queuedTasks = [];
taskChannel.port1.onmessage = () => queuedTasks.shift()();
function inNextTurn(task) {
  queuedTasks.push(task);
  taskChannel.port2.postMessage(null);
}

let audioContext = null;

// Creates or resumes the audio context; browsers allow it only in a user gesture.
function unlockAudio() {
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) {
    return;
  }
  if (!audioContext) {
    audioContext = new AudioContextClass();
  }
  if (audioContext.state === "suspended") {
    audioContext.resume().catch(() => {});
  }
}

function whenAudioSettled() {
  if (!audioContext || audioContext.state === "running") {
    return Promise.resolve();
  }
  return Promise.race([
    audioContext.resume().catch(() => {}),
    new Promise((resolve) => setTimeout(resolve, audioUnlockWaitMs)),
  ]);
}

function isExitStatus(error) {
  return error && error.name === "ExitStatus";
}

// One start of one program, from loading to its exit code.
class Run {
  constructor(name) {
    this.name = name;
    this.keys = new KeyQueue();
    this.breakFlag = false;
    this.waiter = null;
    this.bytesThisTurn = 0;
    this.exitCode = null;
    this.sampleRate = 0;
    this.samples = [];
    this.nextFrame = 0;
    this.startedAt = performance.now();
    this.endedAt = null;
    this.audioTimeAtEnd = null;
    this.ended = new Promise((resolve) => {
      this.resolveEnded = resolve;
    });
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
    inNextTurn(() => this.resume(waiter.wakeUp, keysCame));
  }

  // Continues the program; its exit unwinds out of it as an ExitStatus, which ends the run.
  resume(wakeUp, value) {
    this.bytesThisTurn = 0;
    try {
      wakeUp(value);
    } catch (error) {
      if (!isExitStatus(error)) {
        this.crash(error);
      }
    }
  }

  finish(exitCode) {
    if (this.exitCode !== null) {
      return;
    }
    this.exitCode = exitCode;
    this.endedAt = performance.now();
    this.audioTimeAtEnd = audioContext ? audioContext.currentTime : null;
    this.resolveEnded(exitCode);
  }

  crash(error) {
    console.error(error);
    this.finish(null);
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

  // The console edges' side in the page (see console/web/web_host.js).
  host() {
    return {
      write: (bytes) => terminal.write(bytes),
      take: (capacity) => {
        if (this.bytesThisTurn >= bytesPerTurn) {
          return new Uint8Array(0);
        }
        const bytes = this.keys.take(capacity);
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
        }
      },
      breakRequested: () => this.breakFlag,
      discardInput: () => this.keys.clear(),
      audioOpen: () => {
        this.sampleRate = audioContext && audioContext.state === "running" ? audioContext.sampleRate : 0;
        return this.sampleRate;
      },
      audioWrite: (samples) => this.playSamples(samples),
      audioDrain: (wakeUp) => {
        this.whenPlayed(() => this.resume(wakeUp));
      },
      sleep: (ms, wakeUp) => {
        this.sleep(ms, () => this.resume(wakeUp));
      },
    };
  }

  // Schedules the samples right after the ones before, sample-exact on the audio clock.
  playSamples(samples) {
    this.samples.push(samples);
    const rate = audioContext.sampleRate;
    const earliestFrame = Math.ceil((audioContext.currentTime + audioLeadSeconds) * rate);
    if (this.nextFrame / rate < audioContext.currentTime) {
      this.nextFrame = earliestFrame;  // the first samples, or the page fell behind: start anew
    }
    const buffer = audioContext.createBuffer(1, samples.length, rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; ++i) {
      channel[i] = samples[i] / 32768;
    }
    const source = audioContext.createBufferSource();
    source.buffer = buffer;
    source.connect(audioContext.destination);
    source.start(this.nextFrame / rate);
    this.nextFrame += samples.length;
  }

  whenPlayed(done) {
    const check = () => {
      const left = this.nextFrame / this.sampleRate - audioContext.currentTime;
      if (this.samples.length === 0 || left <= 0 || audioContext.state !== "running") {
        done();
      } else {
        setTimeout(check, left * 1000);
      }
    };
    check();
  }

  // Timers are throttled in hidden tabs and clamped when nested, so a wait of a
  // millisecond or two turns over message events until its time has come.
  sleep(ms, done) {
    const until = performance.now() + ms;
    const check = () => (performance.now() >= until ? done() : inNextTurn(check));
    inNextTurn(check);
  }
}

const blinkOverlays = new BlinkOverlays(terminal);
let currentRun = null;
// The program the latest start asked for: of starts that wait together for a run to end, only it goes on.
let latestStartName = null;
// The programs' module factories, each loaded once.
const loadedModules = new Map();

function showStatus(text, isProblem = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle("problem", isProblem);
}

function markCurrentLink(name) {
  for (const link of document.querySelectorAll("a.program")) {
    link.setAttribute("aria-current", link.hash === `#${name}` ? "true" : "false");
  }
}

function loadModule(name) {
  if (!loadedModules.has(name)) {
    loadedModules.set(name, import(`./${name}.js`).then((module) => module.default));
  }
  return loadedModules.get(name);
}

// The run whose program has not ended yet, if there is one.
function runningRun() {
  return currentRun && currentRun.exitCode === null ? currentRun : null;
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
  const run = new Run(name);
  currentRun = run;
  window.tuperalomina.lastRun = run;
  markCurrentLink(name);
  showStatus(`${name}: käynnissä / running`);
  // Each run gets the screen of a new terminal.
  terminal.reset();
  blinkOverlays.reset();
  terminal.focus();
  if (typeof WebAssembly !== "object") {
    showStatus("Tämä selain ei osaa WebAssemblyä. / This browser has no WebAssembly.", true);
    run.crash(new Error("no WebAssembly"));
    return;
  }
  try {
    const [startProgram] = await Promise.all([loadModule(name), whenAudioSettled()]);
    await startProgram({
      host: run.host(),
      // Called at the program's exit only, not when main first returns to the page to wait.
      onExit: (exitCode) => run.finish(exitCode),
      print: () => {},
      printErr: (text) => console.warn(text),
    });
  } catch (error) {
    if (!isExitStatus(error)) {
      showStatus(`${name}: ei käynnistynyt / could not start: ${error.message || error}`, true);
      run.crash(error);
      return;
    }
  }
  const exitCode = await run.ended;
  if (currentRun === run && exitCode !== null) {
    const silent = name !== "quiz" && run.sampleRate === 0 ? " (ilman ääntä / without sound: press its link to hear it)" : "";
    showStatus(`${name}: päättyi, paluukoodi ${exitCode} / ended with exit code ${exitCode}${silent}`);
  } else if (exitCode === null) {
    showStatus(`${name}: kaatui / crashed`, true);
  }
}

function programOfHash() {
  const name = location.hash.slice(1);
  return programNames.includes(name) ? name : null;
}

function fitToWindow() {
  const width = terminalElement.clientWidth;
  const fontSize = Math.max(6, Math.min(largestFontSizePx, Math.floor(width / (columns * fontWidthRatio))));
  if (terminal.options.fontSize !== fontSize) {
    terminal.options.fontSize = fontSize;
  }
}

function typeIntoRun(bytes) {
  runningRun()?.type(bytes);
}

function breakRun() {
  runningRun()?.requestBreak();
}

// Ctrl+C is the break key, as a terminal's interrupt key is; what follows it in the same input goes too.
terminal.onData((data) => {
  const interrupt = data.indexOf("\x03");
  typeIntoRun(encoder.encode(interrupt < 0 ? data : data.slice(0, interrupt)));
  if (interrupt >= 0) {
    breakRun();
  }
});

// Ctrl+Break, where the keyboard has it, reaches the page as the key "Cancel".
terminal.attachCustomKeyEventHandler((event) => {
  if (event.type === "keydown" && (event.key === "Cancel" || (event.ctrlKey && event.code === "Pause"))) {
    breakRun();
    return false;
  }
  return true;
});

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
    if (button.hasAttribute("data-break")) {
      breakRun();
    } else {
      typeIntoRun(encoder.encode(button.dataset.keys));
    }
  });
}

window.addEventListener("hashchange", () => {
  const name = programOfHash();
  if (name) {
    start(name);
  }
});
window.addEventListener("keydown", unlockAudio, { capture: true });
window.addEventListener("resize", fitToWindow);

// For the curious and for the browser tests: the terminal and the last run.
window.tuperalomina = { terminal, lastRun: null };

terminal.open(terminalElement);
fitToWindow();
// The terminal takes keys at once; it measures its cells again once the font is there.
document.fonts.load(`16px ${fontFamily}`).then(() => {
  terminal.options.fontFamily = fontFamily;
  fitToWindow();
  terminal.refresh(0, rows - 1);
});
// The bytes a terminal sends for the keys pressed before the terminal was there.
function bytesOfEarlyKeys(keys) {
  const named = { Enter: "\r", Backspace: "\x7f", Escape: "\x1b", Tab: "\t" };
  return encoder.encode(keys.map((key) => (key.length === 1 ? key : named[key] ?? "")).join(""));
}

const earlyKeys = bytesOfEarlyKeys(window.keysBeforeStart ?? []);
window.keysBeforeStart = null;
const firstProgram = programOfHash();
if (firstProgram) {
  start(firstProgram);
  typeIntoRun(earlyKeys);
}
