// Standard input and output as the console: raw keyboard mode, signals, reads
// and writes. The only part of the console that talks to the system.
#pragma once

#include <string_view>

#include "console/core/byte_buffer.h"
#include "console/core/charset.h"
#include "console/core/screen_kind.h"

namespace console {

// Saves the terminal's mode and enters raw mode (no echo, no line buffering,
// signals kept; no output processing unless the screen is plain, whose bare
// line feeds need it); type-ahead is kept. Installs the
// handlers of the break signals, of Ctrl+Z and of window size changes.
void terminal_start();

// For a program that uses the screen, before its first clear: a terminal
// screen gets xterm's "meta sends Escape" mode, and a colour one the black
// background, until the program ends or is suspended.
void terminal_enter_screen_modes();

// Puts the saved mode, the user's "meta sends Escape" setting and the
// terminal's own background back. Safe to call more than once.
void terminal_restore();

// The character set of the user's locale, in which the terminal shows and sends text.
Charset terminal_charset();

// What standard output can show, from whether it is a terminal, TERM and NO_COLOR.
ScreenKind screen_kind();

// Columns of the output terminal; 80 when it does not say.
int terminal_width();

// True once after each change of the window size.
bool terminal_resized();

// A break signal arrived, or the output went away.
bool break_requested();

// Writes all bytes to standard output. When the output has gone away the
// bytes are dropped and a break is requested.
void terminal_write(std::string_view bytes);

enum class ReadResult { bytes, timed_out, end_of_input, interrupted };

// What a read is for: one key (read_key) or a line up to Enter (read_line). The
// page tells its user which; a terminal reads both the same way.
enum class Reading { key, line };

// Waits for keyboard bytes and appends what fits to `bytes`; timeout_ms < 0 waits
// without limit. Ctrl+Z is handled inside the wait: the user's mode is put back
// while the program is stopped and raw mode is set again when it resumes.
ReadResult terminal_read(ByteBuffer& bytes, int timeout_ms, Reading reading);

// Drops keys typed but not yet read.
void terminal_discard_input();

}  // namespace console
