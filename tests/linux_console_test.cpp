// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz on a real Linux virtual console: keys pushed into a free /dev/ttyN,
// each cell's character and attribute read back from /dev/vcsuN and /dev/vcsaN.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/cp437.h"
#include "tests/harness/environment.h"
#include "tests/harness/process.h"
#include "tests/harness/temp_directory.h"
#include "tests/harness/wait.h"

namespace {

using namespace std::chrono_literals;

constexpr auto wait_limit = 10s;
constexpr auto screen_poll_interval = 20ms;
// The virtual console devices' major number, and the minors of a console's
// attributes and characters above its number.
constexpr unsigned vcs_major = 7;
constexpr unsigned vcsa_minor_base = 128;
constexpr unsigned vcsu_minor_base = 64;

// The PC's colours as the console's attribute byte has them on its black
// background: the colour in the low nibble in VGA order, blink in the top bit.
constexpr std::uint8_t blue = 0x01;
constexpr std::uint8_t green = 0x02;
constexpr std::uint8_t light_blue = 0x09;
constexpr std::uint8_t light_green = 0x0A;
constexpr std::uint8_t light_cyan = 0x0B;
constexpr std::uint8_t yellow = 0x0E;
constexpr std::uint8_t white = 0x0F;
constexpr std::uint8_t blinking_red = 0x84;
constexpr std::uint8_t default_attributes = 0x07;

struct ConsoleCell {
    char32_t character;
    std::uint8_t attribute;
};

std::string utf8(std::u32string_view text) {
    std::string bytes;
    for (char32_t character : text) {
        bytes += console::utf8_of(character).view();
    }
    return bytes;
}

void append_hex(std::string& text, std::uint8_t byte) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", byte);
    text += hex;
}

// The whole of a console memory device; reads of the characters' one must be
// whole cells of 4 bytes, which a stream's buffer is not.
std::string read_device(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::string bytes;
    char chunk[1 << 16];
    for (ssize_t count; fd >= 0 && (count = ::read(fd, chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

// A free virtual console, opened as root, with the nodes of its screen memory.
class VirtualConsole {
public:
    // Why there is none to test on, or an empty string when it is open.
    std::string open() {
        if (geteuid() != 0) {
            return "opening a virtual console and its screen memory needs root";
        }
        const int console_fd = ::open("/dev/tty0", O_RDWR | O_NOCTTY);
        if (console_fd < 0) {
            return std::string("no virtual console: /dev/tty0: ") + std::strerror(errno);
        }
        const bool found = ioctl(console_fd, VT_OPENQRY, &number_) == 0 && number_ > 0;
        ::close(console_fd);
        if (!found) {
            return "no free virtual console";
        }
        tty_path_ = "/dev/tty" + std::to_string(number_);
        fd_ = ::open(tty_path_.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) {
            return tty_path_ + ": " + std::strerror(errno);
        }
        std::string missing;
        attributes_path_ = screen_memory_node("vcsa", vcsa_minor_base, missing);
        characters_path_ = screen_memory_node("vcsu", vcsu_minor_base, missing);
        if (!missing.empty()) {
            return missing;
        }
        // A reset gives the console its default colours, then UTF-8, whatever it was left in.
        write("\x1b"
              "c\x1b%G");
        return {};
    }

    ~VirtualConsole() {
        if (fd_ >= 0) {
            write("\x1b"
                  "c");
            ::close(fd_);
        }
    }

    const std::string& tty_path() const { return tty_path_; }

    // Through a descriptor of its own: the end of the quiz's session hangs up
    // the descriptors opened before it.
    void write(std::string_view bytes) {
        const int fd = ::open(tty_path_.c_str(), O_WRONLY | O_NOCTTY);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())) << std::strerror(errno);
        ::close(fd);
    }

    // Puts the keys into the console's input, as if typed on its keyboard.
    void type(std::string_view keys) {
        for (char key : keys) {
            ASSERT_EQ(ioctl(fd_, TIOCSTI, &key), 0) << std::strerror(errno);
        }
    }

    // The screen's rows, each cell read from the character and the attribute memory.
    std::vector<std::vector<ConsoleCell>> screen() const {
        const std::string attributes = read_device(attributes_path_);
        const std::string characters = read_device(characters_path_);
        // The attribute memory starts with rows, columns and the cursor's column and row.
        const int rows = static_cast<unsigned char>(attributes.at(0));
        const int columns = static_cast<unsigned char>(attributes.at(1));
        std::vector<std::vector<ConsoleCell>> cells(rows);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const std::size_t cell = static_cast<std::size_t>(row * columns + column);
                char32_t character = 0;
                std::memcpy(&character, characters.data() + 4 * cell, 4);
                cells[row].push_back({character, static_cast<std::uint8_t>(attributes.at(4 + 2 * cell + 1))});
            }
        }
        return cells;
    }

private:
    // The node of console memory `kind`, made in a folder of the test's own where
    // no device manager made it in /dev; a note in `missing` when it cannot be.
    std::filesystem::path screen_memory_node(const std::string& kind, unsigned minor_base, std::string& missing) {
        const std::filesystem::path in_dev = "/dev/" + kind + std::to_string(number_);
        if (std::filesystem::exists(in_dev)) {
            return in_dev;
        }
        const std::filesystem::path made = nodes_.path() / (kind + std::to_string(number_));
        if (mknod(made.c_str(), S_IFCHR | 0600, makedev(vcs_major, minor_base + unsigned(number_))) != 0) {
            missing += "cannot make " + made.string() + ": " + std::strerror(errno) + "; ";
        }
        return made;
    }

    int number_ = 0;
    int fd_ = -1;
    std::string tty_path_;
    TempDirectory nodes_{"vcs-nodes-"};
    std::filesystem::path attributes_path_;
    std::filesystem::path characters_path_;
};

// Each row as UTF-8, trailing blanks removed.
std::string row_text(const std::vector<ConsoleCell>& row) {
    std::u32string text;
    for (const ConsoleCell& cell : row) {
        text += cell.character;
    }
    return utf8(text.substr(0, text.find_last_not_of(U' ') + 1));
}

// Part of a line and the attribute each of its cells must have.
struct Stretch {
    std::u32string text;
    std::uint8_t attribute;
};

std::string line_text(const std::vector<Stretch>& line) {
    std::u32string text;
    for (const Stretch& stretch : line) {
        text += stretch.text;
    }
    return utf8(text);
}

// Of the first row whose text is the stretches one after another, the
// attributes, written as the stretches; nothing when no row is.
std::optional<std::string> attributes_of_line(const std::vector<std::vector<ConsoleCell>>& screen,
                                              const std::vector<Stretch>& line) {
    for (const auto& row : screen) {
        if (row_text(row) != line_text(line)) {
            continue;
        }
        std::string attributes;
        std::size_t column = 0;
        for (const Stretch& stretch : line) {
            for (std::size_t i = 0; i < stretch.text.size(); ++i, ++column) {
                append_hex(attributes, row[column].attribute);
            }
        }
        return attributes;
    }
    return std::nullopt;
}

std::string expected_attributes(const std::vector<Stretch>& line) {
    std::string attributes;
    for (const Stretch& stretch : line) {
        for (std::size_t i = 0; i < stretch.text.size(); ++i) {
            append_hex(attributes, stretch.attribute);
        }
    }
    return attributes;
}

class LinuxConsole : public testing::Test {
protected:
    void SetUp() override {
        const std::string unavailable = console_.open();
        if (!unavailable.empty()) {
            GTEST_SKIP() << unavailable;
        }
    }

    // The quiz on the console as a user's login session would run it: the
    // console its controlling terminal, on standard input, output and error.
    void start_quiz() {
        const Descriptor tty(::open(console_.tty_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        quiz_.emplace(start_process({{"setsid", "--ctty", "--wait", program_path("quiz")},
                                     {{"TERM", "linux"}, {"LC_ALL", "C.UTF-8"}, {"NO_COLOR", std::nullopt}}},
                                    {tty.get(), tty.get(), tty.get()}));
    }

    // Reads the screen until the condition holds; false when it did not within the limit.
    bool wait_for_screen(const std::function<bool(const std::vector<std::vector<ConsoleCell>>&)>& condition) {
        return wait_until(
            wait_limit, [&] { return condition(console_.screen()); }, sleeping(screen_poll_interval));
    }

    bool wait_for_row(const std::u32string& text) {
        return wait_for_screen([&](const auto& screen) { return attributes_of_line(screen, {{text, 0}}).has_value(); });
    }

    void expect_lines(const std::vector<std::vector<Stretch>>& lines) {
        const auto screen = console_.screen();
        for (const auto& line : lines) {
            EXPECT_EQ(attributes_of_line(screen, line).value_or("(no such row)"), expected_attributes(line))
                << line_text(line);
        }
    }

    VirtualConsole console_;
    std::optional<ChildProcess> quiz_;
};

// Each text in the PC's colour: a normal colour after a bright one must not
// keep the bright one's intensity, as the console's bold does; and the
// console's own colours after the end.
TEST_F(LinuxConsole, EachTextInThePcColourAndTheDefaultsAfterTheEnd) {
    start_quiz();
    ASSERT_TRUE(wait_for_row(U"3) Ateenassa")) << "question 1 never showed";
    console_.type("1");
    ASSERT_TRUE(wait_for_row(U"3) Ville Ritola")) << "question 2 never showed";
    expect_lines({
        {{U"TUPERALOMINA V1.0", white}},
        {{U"Kysymys ", yellow}, {U"1", light_blue}},
        {{U"──────────", blue}},
        {{U"Missä järjestettiin ensimmäiset yleisurheilun MM-kisat?", green}},
        {{U"1) ", green}, {U"Helsingissä", light_green}},
        {{U"2) ", green}, {U"Pariisissa", light_green}},
        {{U"1", light_green}},
        {{U"HEY YOUR RIGHT!", light_cyan}},
        {{U"Tyypillä on about ", green}, {U"1", white}, {U" oikeeta vastausta.", green}},
        {{U"Kysymys ", yellow}, {U"2", light_blue}},
    });
    console_.type("3");
    ASSERT_TRUE(wait_for_row(U"3) Suomi")) << "question 3 never showed";
    expect_lines({
        {{U"3", light_green}},
        {{U"YOU SUCK!", blinking_red}},
        {{U"Kysymys ", yellow}, {U"3", light_blue}},
        {{U"Mikä maa marssii viimeisenä olympialaisten avajaisissa?", green}},
    });
    console_.type("\x03");
    EXPECT_EQ(quiz_->wait(), 255);
    // The shell's text after the end comes in the console's default colours,
    // grey on black; what the quiz wrote keeps its colours.
    console_.write("$ ");
    expect_lines({
        {{U"^C", light_green}},
        {{U"$", default_attributes}},
        {{U"YOU SUCK!", blinking_red}},
    });
}

}  // namespace
