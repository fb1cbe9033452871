// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The contract between the page and a program built for it: the imports the program's browser
// edges call (console/web/*.cpp), their page side (web_host.js, typed here as an Emscripten
// library), the host object the page hands to the program (web/run.mjs), the options of the
// program's start, and the values the page's scripts hand each other on `window`. TypeScript checks the JavaScript against it (make lint); console/CMakeLists.txt
// reads the names in WaitingImport and those of ProgramOptions through TypeScript's parser
// (web/tools/read_contract.mjs).
// A C++ import that web_host.js lacks fails the program's link (undefined symbol).

/** An address in the program's memory. */
export type Pointer = number;

/** The functions the program imports, as its extern "C" blocks declare them. */
export interface Imports {
  /** Shows `length` bytes at `bytes`. */
  web_terminal_write(bytes: Pointer, length: number): undefined;
  /** Moves up to `capacity` typed bytes to `buffer`; the count moved. */
  web_terminal_take(buffer: Pointer, capacity: number): number;
  /** Until keys or a break come (1) or `timeoutMs` passes (0; < 0: no limit); `line` 1 for a line, 0 for a key. */
  web_terminal_wait(timeoutMs: number, line: number): number;
  /** 1 when the user asked for a break, else 0. */
  web_break_requested(): number;
  /** Drops keys typed but not yet taken. */
  web_terminal_discard_input(): undefined;
  /** The sample rate of the page's sound, or 0 when it cannot play. */
  web_audio_open(): number;
  /** Queues `count` 16-bit samples at `samples`. */
  web_audio_write(samples: Pointer, count: number): undefined;
  /** Until everything queued has played. */
  web_audio_drain(): undefined;
  /** Until `ms` milliseconds have passed. */
  web_clock_sleep(ms: number): undefined;
}

/**
 * The imports that return to the page's event loop until the page wakes the program: Asyncify
 * unwinds the program's stack around these and no other (the build's -sASYNCIFY_IMPORTS).
 */
export type WaitingImport = "web_terminal_wait" | "web_audio_drain" | "web_clock_sleep";

declare const suspension: unique symbol;
/** What Asyncify.handleSleep gives back; only a waiting import may return it, and it must. */
export type Suspended = { readonly [suspension]: true };

/** The page side of the imports: each waiting one returns Asyncify.handleSleep's value. */
export type WebHostLibrary = {
  [Name in keyof Imports]: (
    ...args: Parameters<Imports[Name]>
  ) => Name extends WaitingImport ? Suspended : ReturnType<Imports[Name]>;
};

/** The page's side of a run, which the imports forward to; a wait's `wakeUp` continues the program. */
export interface Host {
  /** Bytes the program wrote, its own copy. */
  write(bytes: Uint8Array): void;
  /** Up to `capacity` typed bytes, moved out of the page's queue; none to make the program wait. */
  take(capacity: number): Uint8Array;
  /** The program waits for a key or a line, `timeoutMs` at most (< 0: no limit): wakeUp(true) when keys or a break came. */
  wait(awaited: "key" | "line", timeoutMs: number, wakeUp: (keysCame: boolean) => void): void;
  breakRequested(): boolean;
  discardInput(): void;
  /** The sample rate of the page's running audio context, or 0 when sound cannot play. */
  audioOpen(): number;
  audioWrite(samples: Int16Array): void;
  /** The program waits until everything it wrote has played. */
  audioDrain(wakeUp: () => void): void;
  /** The program waits until `ms` milliseconds have passed. */
  sleep(ms: number, wakeUp: () => void): void;
}

/** What the page hands to the program's start (Emscripten's module options; the build lets in only these). */
export interface ProgramOptions {
  host: Host;
  /** At the program's exit, not when its main first returns to the page to wait. */
  onExit: (exitCode: number) => void;
  /**
   * Instantiates the program's module with `imports` and hands the instance to `receiveInstance`;
   * returns the exports `receiveInstance` gives back when it instantiated at once, else {}.
   */
  instantiateWasm: (
    imports: WebAssembly.Imports,
    receiveInstance: (instance: WebAssembly.Instance, module: WebAssembly.Module) => WebAssembly.Exports | undefined,
  ) => object;
  print: (text: string) => void;
  printErr: (text: string) => void;
  /** Where a file of the program is fetched from, when not beside its glue. */
  locateFile?: (path: string, prefix: string) => string;
}

/** A program's start: the default export of its glue (-sMODULARIZE -sEXPORT_ES6). */
export type StartProgram = (options: ProgramOptions) => Promise<unknown>;

/** The program the address names, whose files boot.js, the page's first script, has begun to load. */
export interface EarlyProgram {
  name: string;
  factory: Promise<StartProgram>;
  compiled: Promise<WebAssembly.Module>;
  /** Whether the glue has run: the page has had turns of its event loop since the program's files came. */
  glueRun: boolean;
}

// The values the page's scripts hand each other on `window`.
declare global {
  interface Window {
    /** The keys pressed before app.js took them (each a KeyboardEvent.key), null once it has (boot.js). */
    keysBeforeStart: string[] | null;
    /** The program boot.js has begun to load, or null (app.js takes it). */
    earlyProgram: EarlyProgram | null;
    /** The page's interface for the browser tests and the bench; the page reads nothing of it. */
    tuperalomina: import("../../web/test_interface.mjs").TestInterface;
  }
}

// The names an Emscripten library sees when the glue is built (console/web/web_host.js).
declare global {
  function mergeInto(library: object, functions: WebHostLibrary): void;
  const LibraryManager: { library: object };
  const Module: { host: Host };
  const Asyncify: { handleSleep(start: (wakeUp: (value: number) => void) => void): Suspended };
  const HEAPU8: Uint8Array;
  const HEAP16: Int16Array;
}
