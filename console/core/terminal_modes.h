// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The sequences that set the terminal's modes for the program's run and give
// the user's own back at every ending.
#pragma once

#include <string_view>

namespace console {

// xterm's "meta sends Escape" (mode 1036): Alt with a key comes as Esc and the
// key, as the other terminals send it, instead of the key with its eighth bit
// set. The user's setting is saved first and restored at the end; terminals
// that do not know the mode ignore both. Emacs's terminal reads any CSI ... r
// as "set the scrolling region", which homes the cursor, so it gets neither:
// it sends Meta as Esc by itself.
inline constexpr std::string_view meta_sends_escape_on = "\x1b[?1036s\x1b[?1036h";
inline constexpr std::string_view meta_sends_escape_restored = "\x1b[?1036r";

// The PC's black screen on a colour terminal. The black is the 256-colour
// cube's (48;5;16): rxvt-unicode draws blinking text on the bright version of
// a palette background (red on grey, hardly legible), and colour schemes
// recolour palette 0. A terminal with only the 16 colours gets
// palette 0 from the 40, and the 25 undoes the blink it may read in the 5.
inline constexpr std::string_view black_background = "\x1b[40;48;5;16;25m";
// Emacs's terminal knows only the 8 palette backgrounds, and reads every SGR
// parameter it does not know (48, 16, 22, 25) as a reset of all of them.
inline constexpr std::string_view eterm_black_background = "\x1b[40m";

// Terminals without background-colour erase (kitty, GNU screen by default)
// bring a line in by a line feed in their own background; erasing it to its
// end paints it in the current one where the erase takes the background
// (kitty; screen only with `defbce on`).
inline constexpr std::string_view erase_to_line_end = "\x1b[K";
// Erasing from the cursor to the end of the screen: at an end or a stop in the
// terminal's own colours, for the shell's lines; after a stop in the black,
// over what the shell left there.
inline constexpr std::string_view erase_to_screen_end = "\x1b[J";

// The terminal's default attributes: a reset, which is not a colour. Written
// before a clear, and at every end and stop, where the terminal's own
// background comes back: the foreground last set would stay, and the PC's
// colours on a light background leave the shell's text illegible (light green
// on white is 1.4:1). The screen from the cursor down is then erased in them.
inline constexpr std::string_view attributes_reset = "\x1b[0m";

}  // namespace console
