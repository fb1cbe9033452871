// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Types for TypeScript's check of the page's modules (make lint): the module the build gives them
// (web/tools/build_site.mjs), and what browsers have that TypeScript's DOM types lack.

declare module "build-facts" {
  /** The programs, from the build's list of them. */
  export const programNames: string[];
  /** The PC screen's size and blink period, from the C++. */
  export const screenColumns: number;
  export const screenRows: number;
  export const blinkPeriodMs: number;
  /** Each program's files in the site, under their names by content. */
  export const programFiles: Record<string, { glue: string; wasm: string }>;
}

interface TrustedTypePolicy {
  createScriptURL(url: string): string;
}

interface Window {
  /** Safari's older name of AudioContext. */
  webkitAudioContext?: typeof AudioContext;
  /** Trusted Types, where the engine has them. */
  trustedTypes?: { createPolicy(name: string, rules: { createScriptURL(url: string): string }): TrustedTypePolicy };
}
