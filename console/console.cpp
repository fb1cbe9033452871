#include "console/console.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "console/core/byte_buffer.h"
#include "console/core/control_bytes.h"
#include "console/core/key_decoder.h"
#include "console/core/screen_writer.h"
#include "console/process.h"
#include "console/terminal.h"

namespace console {

namespace {

using namespace control_bytes;

constexpr std::size_t read_line_capacity = 126;
// The PC gives 0 then scan code 3 for Ctrl+2, which a terminal sends as NUL.
constexpr std::uint8_t ctrl_2_scan_code = 3;
// Erasing moves back over a character and blanks it, as the PC's line input does.
constexpr std::string_view erase_one = "\b \b";

std::optional<ScreenWriter> screen;
KeyDecoder key_decoder;
std::optional<std::uint8_t> pending_scan_code;
// The bytes of the console operation being written.
ByteBuffer screen_bytes;
// Keyboard bytes read and not yet decoded: they go to the decoder one at a
// time as keys are taken, so that it never holds more than one byte's keys.
ByteBuffer typed_bytes;
std::size_t typed_bytes_decoded = 0;

void follow_window_size() {
    if (terminal_resized()) {
        screen->set_width(terminal_width());
    }
}

[[noreturn]] void end_by_break() {
    terminal_discard_input();
    screen_bytes.clear();
    screen->text("^C", screen_bytes);
    screen->line_end(screen_bytes);
    terminal_write(screen_bytes.view());
    terminal_restore();
    end_process(255);
}

void act_on_break() {
    if (break_requested()) {
        end_by_break();
    }
}

// Appends bytes for the screen and shows them, then acts on a break.
void write_bytes(std::string_view cp437_bytes, bool with_line_end) {
    follow_window_size();
    screen_bytes.clear();
    screen->text(cp437_bytes, screen_bytes);
    if (with_line_end) {
        screen->line_end(screen_bytes);
    }
    terminal_write(screen_bytes.view());
    act_on_break();
}

Key next_decoded_key(Reading reading) {
    for (;;) {
        if (auto key = key_decoder.next_key()) {
            return *key;
        }
        if (typed_bytes_decoded < typed_bytes.size()) {
            key_decoder.feed(static_cast<std::uint8_t>(typed_bytes.view()[typed_bytes_decoded++]));
            continue;
        }
        const int timeout_ms = key_decoder.awaiting_more() ? KeyDecoder::escape_timeout_ms : -1;
        typed_bytes.clear();
        typed_bytes_decoded = 0;
        switch (terminal_read(typed_bytes, timeout_ms, reading)) {
            case ReadResult::bytes:
                break;
            case ReadResult::timed_out:
                key_decoder.finish_pending();
                break;
            case ReadResult::end_of_input:
                key_decoder.finish_pending();
                if (auto key = key_decoder.next_key()) {
                    return *key;
                }
                end_by_break();
            case ReadResult::interrupted:
                end_by_break();
        }
    }
}

}  // namespace

void start_console() {
    terminal_start();
    const Charset charset = terminal_charset();
    screen.emplace(screen_kind(), terminal_width(), charset);
    key_decoder = KeyDecoder(charset);
}

void clear_screen() {
    terminal_enter_screen_modes();
    screen_bytes.clear();
    screen->clear(screen_bytes);
    terminal_write(screen_bytes.view());
}

void set_text_color(text_color color) { screen->set_color(color); }

void write_text(counted_string text) { write_bytes(text.view(), false); }

void write_number(std::int32_t number) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    write_bytes(std::string_view(digits, static_cast<std::size_t>(end - digits)), false);
}

void end_line() { write_bytes({}, true); }

std::uint8_t read_key() {
    act_on_break();
    if (pending_scan_code) {
        const std::uint8_t scan_code = *pending_scan_code;
        pending_scan_code.reset();
        return scan_code;
    }
    const Key key = next_decoded_key(Reading::key);
    if (key.character == 0) {
        pending_scan_code = key.scan_code != 0 ? key.scan_code : ctrl_2_scan_code;
    }
    return key.character;
}

void read_line() {
    pending_scan_code.reset();
    std::size_t typed_count = 0;
    for (;;) {
        act_on_break();
        const std::uint8_t character = next_decoded_key(Reading::line).character;
        if (character == carriage_return || character == line_feed) {
            end_line();
            return;
        }
        ByteBuffer echo;
        if (character == backspace && typed_count > 0) {
            echo.append(erase_one);
            --typed_count;
        } else if (character == escape) {
            for (; typed_count > 0; --typed_count) {
                echo.append(erase_one);
            }
        } else if (character >= ' ' && typed_count < read_line_capacity) {
            echo.push_back(static_cast<char>(character));
            ++typed_count;
        }
        write_bytes(echo.view(), false);
    }
}

void exit_program(std::uint8_t exit_code) {
    act_on_break();
    terminal_restore();
    end_process(exit_code);
}

}  // namespace console
