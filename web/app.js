// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The page: one screen for the programs, started from their links
// (#quiz, #sweep1, ...). This module wires the page's controls, the address
// and focus to the screen and the starts.
import { programNames } from "build-facts";

import { unlockAudio } from "./audio.mjs";
import { textOfKeys, textOfPcKey } from "./key_queue.mjs";
import { ProgramLoader } from "./program_loader.mjs";
import { Screen } from "./screen.mjs";
import { Starter } from "./starter.mjs";
import { TestInterface } from "./test_interface.mjs";

const encoder = new TextEncoder();
/**
 * The element of index.html with the id.
 * @param {string} id
 */
const pageElement = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
/** @type {NodeListOf<HTMLAnchorElement>} */
const programLinks = document.querySelectorAll("a.program");
/** @type {NodeListOf<HTMLButtonElement>} */
const touchKeys = document.querySelectorAll("#touch-keys button");
// boot.js has begun to load the program the address names.
const loader = new ProgramLoader(window.earlyProgram);
// Once its files have arrived, the program starts in the task that opens the screen, and what it writes
// first is drawn in the screen's first frames: waiting for their load then takes a turn of the event
// loop. Files still on their way are waited for once the screen is open, which they would delay.
if (window.earlyProgram?.glueRun && loader.arrived(window.earlyProgram.name)) {
  await loader.load(window.earlyProgram.name).catch(() => {});
}
const screen = new Screen(pageElement("terminal"), pageElement("contrast-switch"));
const { terminal } = screen;
const testInterface = new TestInterface(terminal);
window.tuperalomina = testInterface;

/** @param {string} name */
function markCurrentLink(name) {
  for (const link of programLinks) {
    link.setAttribute("aria-current", link.hash === `#${name}` ? "true" : "false");
  }
}

const starter = new Starter({
  screen,
  statusLine: pageElement("status"),
  loader,
  /** @param {import("./run.mjs").Run} run */
  onRun(run) {
    testInterface.report(run);
    markCurrentLink(run.name);
  },
});

// The last program started again, or the quiz.
function startAgain() {
  starter.start(starter.latestRun?.name ?? "quiz");
}

function programOfHash() {
  const name = location.hash.slice(1);
  return programNames.includes(name) ? name : null;
}

// With no program running, Enter in the screen starts the last one again, or the quiz.
terminal.onData((data) => {
  if (!starter.running && data === "\r") {
    startAgain();
  }
});

// Shift+Tab leaves the screen, where Tab is a key for the program. Tab is known by its key or, where
// the engine names no key for Shift+Tab (WebKitGTK), by where it is on the keyboard. The keys xterm.js
// sends otherwise than a PC's terminal are sent as the terminal would, and the browser's own use of them
// (Alt+1 for a tab, say) is left out.
terminal.attachCustomKeyEventHandler((event) => {
  const pcKey = textOfPcKey(event);
  if (pcKey !== null) {
    event.preventDefault();
    if (event.type === "keydown") {
      terminal.input(pcKey);
    }
    return false;
  }
  return !((event.key === "Tab" || event.code === "Tab") && event.shiftKey);
});
// Said to a screen reader where the keys go in, with the input's name.
/** @type {HTMLTextAreaElement} */ (terminal.textarea).setAttribute("aria-describedby", "screen-help");

for (const link of programLinks) {
  link.addEventListener("click", (event) => {
    event.preventDefault();
    unlockAudio();
    history.replaceState(null, "", link.hash);
    starter.start(link.hash.slice(1));
  });
}

for (const button of touchKeys) {
  button.addEventListener("click", () => {
    unlockAudio();
    const run = starter.running;
    if (button.hasAttribute("data-break")) {
      run?.requestBreak();
    } else if (run) {
      run.type(encoder.encode(button.dataset.keys ?? ""));
    } else if (button.dataset.keys === "\r") {
      startAgain();
    }
  });
}

// While a program runs, a click on anything but a control gives the keys back to the screen, unless it selects text.
document.addEventListener("click", (event) => {
  const target = /** @type {Element} */ (event.target);
  if (starter.running && !target.closest("a, button, input, select, textarea, summary") && (getSelection()?.isCollapsed ?? true)) {
    terminal.focus();
  }
});

window.addEventListener("hashchange", () => {
  const name = programOfHash();
  if (name) {
    starter.start(name);
  }
});
window.addEventListener("keydown", unlockAudio, { capture: true });

const earlyKeys = encoder.encode(textOfKeys(window.keysBeforeStart ?? []));
window.keysBeforeStart = null;
const firstProgram = programOfHash();
if (firstProgram) {
  starter.start(firstProgram, earlyKeys);
} else {
  terminal.write("TUPERALOMINA\r\n\r\nPaina Enter: tietovisa alkaa.\r\nPress Enter to start the quiz.\r\n");
  terminal.focus();
}
