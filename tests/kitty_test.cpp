// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz in Debian's kitty on a light theme, on an X server of the test's
// own (Xvfb), typed at with xdotool; the text and the cursor read back through
// kitty's remote control, the colours from the window's pixels (xwd).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "console/core/screen_size.h"
#include "harness/environment.h"
#include "harness/process.h"
#include "harness/read_file.h"
#include "harness/temp_directory.h"
#include "harness/vterm_screen.h"
#include "harness/wait.h"
#include "harness/x_server.h"
#include "tests/quiz_answers.h"

namespace {

using namespace std::chrono_literals;

// kitty draws with OpenGL in software (Mesa's llvmpipe) under Xvfb: slow on a busy machine.
constexpr auto wait_limit = state_limit;
constexpr auto poll_interval = 200ms;

constexpr int columns = console::pc_screen_columns;
constexpr int rows = console::pc_screen_rows;
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t theme_background = 0xFFFFFF;

// The window's pixels as xwd dumps them, 0xRRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads an XWD dump of a true-colour window: a header of big-endian 32-bit
// fields, the window's name, a colour map, then rows of 32-bit pixels in the
// header's byte order.
Image parse_xwd(std::string_view dump) {
    const auto field = [&](std::size_t at, bool big_endian) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned char>(dump[at + (big_endian ? i : 3 - i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    const auto header = [&](std::size_t index) { return field(index * 4, true); };
    constexpr std::size_t header_fields = 25;
    if (dump.size() < header_fields * 4) {
        throw std::runtime_error("xwd gave no header");
    }
    const std::uint32_t z_pixmap = 2;
    if (header(2) != z_pixmap || header(11) != 32 || header(14) != 0xFF0000 || header(15) != 0xFF00 ||
        header(16) != 0xFF) {
        throw std::runtime_error("xwd gave no 32-bit true-colour image");
    }
    Image image;
    image.width = static_cast<int>(header(4));
    image.height = static_cast<int>(header(5));
    const bool big_endian = header(7) != 0;
    const std::size_t bytes_per_line = header(12);
    constexpr std::size_t colour_size = 12;
    const std::size_t start = header(0) + header(19) * colour_size;
    if (dump.size() < start + bytes_per_line * static_cast<std::size_t>(image.height)) {
        throw std::runtime_error("xwd's image is cut short");
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at =
                start + static_cast<std::size_t>(y) * bytes_per_line + static_cast<std::size_t>(x) * 4;
            image.pixels.push_back(field(at, big_endian) & 0xFFFFFF);
        }
    }
    return image;
}

// What kitty shows: the text of each row, as get-text gives it without the
// blank cells at its end, the cursor's cell, and the window's pixels.
struct Screen {
    std::vector<std::string> lines;
    int cursor_row = -1;
    int cursor_column = -1;
    Image image;
};

std::size_t cell_count(std::string_view text) {
    std::size_t cells = 0;
    for (std::size_t at = 0; at < text.size(); at += utf8_length(static_cast<unsigned char>(text[at]))) {
        ++cells;
    }
    return cells;
}

// The row and column (from 0) of a cursor given as get-text --add-cursor ends
// its text: Esc [ ? 25 h, then Esc [ row ; column H.
std::pair<int, int> parse_cursor(std::string_view sequences) {
    const std::size_t start = sequences.find('H');
    const std::size_t open = sequences.rfind('[', start);
    if (start == std::string_view::npos || open == std::string_view::npos) {
        return {-1, -1};
    }
    std::istringstream position(std::string(sequences.substr(open + 1, start - open - 1)));
    int row = 0;
    int column = 0;
    char separator = 0;
    position >> row >> separator >> column;
    return {row - 1, column - 1};
}

// kitty with a light theme (black on white) in a fixed 80x25 window, without
// shell integration, running the quiz itself, with its remote control on a
// socket of the test's. Ended when the object goes, before its X server.
class KittyLightTheme : public ::testing::Test {
protected:
    void SetUp() override {
        // clang-format off
        const std::vector<std::string> arguments = {
            "kitty", "--config", "NONE",
            "-o", "background=#ffffff", "-o", "foreground=#000000",
            "-o", "remember_window_size=no", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
            "-o", "shell_integration=disabled", "-o", "cursor_blink_interval=0",
            "-o", "allow_remote_control=yes", "--listen-on", "unix:" + socket_path(),
            "-e", program_path("quiz"),
        };
        // clang-format on
        const Descriptor log(open(log_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        kitty_.emplace(
            start_process({arguments, {{"DISPLAY", x_.display()}, {"LC_ALL", "C.UTF-8"}, {"NO_COLOR", std::nullopt}}},
                          {.errors = log.get()}));
        // Without a window manager the keyboard goes to the window under the pointer.
        const bool shown = wait_until(
            wait_limit,
            [&] {
                return kitty_->ended() || xdotool({"search", "--onlyvisible", "--class", "kitty"});
            },
            sleeping(poll_interval));
        if (kitty_->ended()) {
            const std::string errors = read_file(log_path());
            if (errors.find("OpenGL") != std::string::npos) {
                GTEST_SKIP() << "kitty cannot draw with this X server's OpenGL:\n" << errors;
            }
            FAIL() << "kitty ended before it showed its window:\n" << errors;
        }
        ASSERT_TRUE(shown) << "kitty did not show its window";
        xdotool({"mousemove", "40", "40"});
    }

    void type(const std::string& text) { xdotool({"type", "--delay", "30", "--", text}); }

    // Reads kitty's screen until `ready` holds for it; nothing when the time limit passes first.
    template <typename Ready>
    std::optional<Screen> wait_for_screen(Ready&& ready) {
        Screen screen;
        const bool found = wait_until(
            wait_limit, [&] { return read_screen(screen) && ready(screen); }, sleeping(poll_interval));
        return found ? std::optional(screen) : std::nullopt;
    }

private:
    std::string socket_path() const { return (directory_.path() / "socket").string(); }
    std::string log_path() const { return (directory_.path() / "kitty.log").string(); }

    bool xdotool(const std::vector<std::string>& arguments) { return x_.xdotool(arguments, wait_limit); }

    // Runs the command with its output into the file; whether it succeeded within the time limit.
    bool run_into(const std::vector<std::string>& command, const std::filesystem::path& path) {
        const Descriptor output(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ChildProcess run = start_process({command, {{"DISPLAY", x_.display()}}}, {.output = output.get()});
        return run.wait_for(wait_limit) && run.exit_code() == 0;
    }

    // The text and the cursor first, then the pixels, which show them once kitty has drawn them.
    bool read_screen(Screen& screen) {
        const auto text_path = directory_.path() / "text";
        const auto image_path = directory_.path() / "window.xwd";
        if (!run_into({"kitty", "@", "--to", "unix:" + socket_path(), "get-text", "--add-cursor"}, text_path) ||
            !run_into({"xdotool", "search", "--onlyvisible", "--class", "kitty"}, directory_.path() / "window")) {
            return false;
        }
        const std::string window = read_file(directory_.path() / "window");
        if (!run_into({"xwd", "-silent", "-id", window.substr(0, window.find('\n'))}, image_path)) {
            return false;
        }
        const std::string text = read_file(text_path);
        const std::size_t sequences = text.find('\x1b');
        std::istringstream lines(text.substr(0, sequences));
        screen.lines.clear();
        for (std::string line; std::getline(lines, line);) {
            screen.lines.push_back(line);
        }
        screen.lines.resize(rows);
        std::tie(screen.cursor_row, screen.cursor_column) =
            parse_cursor(sequences == std::string::npos ? "" : std::string_view(text).substr(sequences));
        screen.image = parse_xwd(read_file(image_path));
        return true;
    }

    TempDirectory directory_{"kitty-test"};
    // Declared in the order they start: kitty ends first, then its X server.
    XServer x_;
    std::optional<ChildProcess> kitty_;
};

// The pixels of one cell of the 80x25 grid, from the window's top left corner
// (no padding); what is left over at the right and bottom edge is kitty's own.
template <typename Visit>
void for_each_pixel(const Image& image, int row, int column, Visit&& visit) {
    const int width = image.width / columns;
    const int height = image.height / rows;
    for (int y = row * height; y < (row + 1) * height; ++y) {
        for (int x = column * width; x < (column + 1) * width; ++x) {
            visit(image.at(x, y));
        }
    }
}

bool is_cursor(const Screen& screen, int row, int column) {
    return screen.cursor_row == row && screen.cursor_column == column;
}

// Whether the pixels show the text: a glyph in each cell that holds one (no
// glyph of the quiz's is black), none in a blank. The cursor's cell is kitty's.
bool pixels_show_text(const Screen& screen) {
    for (int row = 0; row < rows; ++row) {
        const std::string& line = screen.lines[static_cast<std::size_t>(row)];
        int column = 0;
        for (std::size_t at = 0; at < line.size(); at += utf8_length(static_cast<unsigned char>(line[at])), ++column) {
            if (is_cursor(screen, row, column)) {
                continue;
            }
            bool has_ink = false;
            for_each_pixel(screen.image, row, column, [&](std::uint32_t pixel) { has_ink |= pixel != black; });
            if (has_ink != (line[at] != ' ')) {
                return false;
            }
        }
    }
    return true;
}

std::string hex(std::uint32_t rgb) {
    std::ostringstream text;
    text << "#" << std::hex << std::setfill('0') << std::setw(6) << rgb;
    return text.str();
}

// After the screen has scrolled past the quiz's first clear, every row is one
// that a line feed brought in at the bottom. Without background-colour erase
// kitty brings it in with the theme's white, which the quiz's erase after each
// line feed makes black: the cells right of each row's text are black to the
// window's edge.
TEST_F(KittyLightTheme, LinesBroughtInByLineFeedsAreBlackToTheEdge) {
    const auto has_line = [](const Screen& screen, std::string_view text) {
        return std::find(screen.lines.begin(), screen.lines.end(), text) != screen.lines.end();
    };
    ASSERT_TRUE(wait_for_screen([&](const Screen& screen) { return has_line(screen, "3) Ateenassa"); }))
        << "the first question";
    // Six blocks of a dozen lines: the screen scrolls by about three screens.
    type(right_answers().substr(0, 6));
    const auto screen = wait_for_screen([&](const Screen& screen) {
        return has_line(screen, "Kysymys 7") && screen.cursor_row == rows - 1 && pixels_show_text(screen);
    });
    ASSERT_TRUE(screen) << "the seventh question, drawn";
    // With the seventh question at the bottom some 70 lines have been written:
    // every row on the screen came in by a line feed.
    EXPECT_FALSE(has_line(*screen, "TUPERALOMINA V1.0")) << "the screen has scrolled";

    for (int row = 0; row < rows; ++row) {
        const std::string& line = screen->lines[static_cast<std::size_t>(row)];
        for (int column = static_cast<int>(cell_count(line)); column < columns; ++column) {
            if (is_cursor(*screen, row, column)) {
                continue;
            }
            std::optional<std::uint32_t> other;
            for_each_pixel(screen->image, row, column, [&](std::uint32_t pixel) {
                if (pixel != black && !other) {
                    other = pixel;
                }
            });
            if (other) {
                ADD_FAILURE() << "row " << row + 1 << " (\"" << line << "\") is " << hex(*other)
                              << (*other == theme_background ? ", the theme's background," : "") << " from column "
                              << column + 1 << " on, not black";
                break;
            }
        }
    }
}

}  // namespace
