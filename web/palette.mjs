// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The screen's colours: the PC's 16 text colours, a brighter set for those who ask for more
// contrast (by their system's setting or the page's switch), and which of the two is in force.

// The PC's 16 text colours, in ANSI order (the console writes PC 1 blue as ANSI 4).
export const pcPalette = {
  black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
  blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
  brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
  brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff",
  foreground: "#aaaaaa", background: "#000000", cursor: "#aaaaaa",
};

// The PC's colours with each one under 4.5:1 on the black screen brightened past it, keeping its
// hue and staying apart from its bright twin.
export const highContrastPalette = {
  ...pcPalette,
  red: "#ee2222", yellow: "#c86400", blue: "#7070ff", magenta: "#dd44dd",
  brightBlack: "#808080", brightBlue: "#a0a0ff",
};

// Calls `apply(palette)` with the palette in force now, and again at each change: the
// high-contrast one while the system asks for more contrast, until `toggle`, the page's switch
// (a toggle button, whose aria-pressed this keeps), is pressed to choose for itself.
/**
 * @param {HTMLElement} toggle
 * @param {(palette: typeof pcPalette) => void} apply
 */
export function followPalette(toggle, apply) {
  const moreContrast = matchMedia("(prefers-contrast: more)");
  // The switch's choice once pressed (true: high contrast); until then the system's.
  /** @type {boolean | null} */
  let chosen = null;
  const update = () => {
    const high = chosen ?? moreContrast.matches;
    toggle.setAttribute("aria-pressed", String(high));
    apply(high ? highContrastPalette : pcPalette);
  };
  moreContrast.addEventListener("change", update);
  toggle.addEventListener("click", () => {
    chosen = toggle.getAttribute("aria-pressed") !== "true";
    update();
  });
  update();
}
