// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz on a real Linux virtual console: keys pushed into a free /dev/ttyN,
// each cell read back from its screen memory, /dev/vcsuN and /dev/vcsaN.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/console_memory.h"
#include "harness/environment.h"
#include "harness/process.h"
#include "harness/temp_directory.h"
#include "harness/wait.h"
#include "tests/quiz_first_block.h"

namespace {

using namespace std::chrono_literals;
using namespace pc_colour;

constexpr auto wait_limit = state_limit;
constexpr auto screen_poll_interval = 20ms;
// The virtual console devices' major number, and the minors of a console's
// attributes and characters above its number.
constexpr unsigned vcs_major = 7;
constexpr unsigned vcsa_minor_base = 128;
constexpr unsigned vcsu_minor_base = 64;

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

    std::vector<ScreenRow> screen() const { return read_console_memory(characters_path_, attributes_path_); }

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

// The index of the first row whose text is `text`; nothing when no row is.
std::optional<std::size_t> row_of(const std::vector<ScreenRow>& screen, const std::string& text) {
    for (std::size_t row = 0; row < screen.size(); ++row) {
        if (row_text(screen[row]) == text) {
            return row;
        }
    }
    return std::nullopt;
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
    bool wait_for_screen(const std::function<bool(const std::vector<ScreenRow>&)>& condition) {
        return wait_until(
            wait_limit, [&] { return condition(console_.screen()); }, sleeping(screen_poll_interval));
    }

    bool wait_for_row(const std::string& text) {
        return wait_for_screen([&](const auto& screen) { return row_of(screen, text).has_value(); });
    }

    // Each line's cells, in the first row with its text, in their colours on the console's black.
    void expect_lines(const std::vector<ExpectedRow>& lines) {
        const auto screen = console_.screen();
        for (const ExpectedRow& line : lines) {
            const std::optional<std::size_t> row = row_of(screen, expected_text(line));
            if (!row) {
                ADD_FAILURE() << "no such row: " << expected_text(line);
                continue;
            }
            expect_rows(screen, *row, {line}, pc_colour::black);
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
    ASSERT_TRUE(wait_for_row("3) Ateenassa")) << "question 1 never showed";
    console_.type("1");
    ASSERT_TRUE(wait_for_row("3) Ville Ritola")) << "question 2 never showed";
    std::vector<ExpectedRow> first_block = first_question_rows();
    for (const ExpectedRow& row : first_answer_rows("1", true)) {
        first_block.push_back(row);
    }
    std::erase_if(first_block, [](const ExpectedRow& row) { return row.empty(); });
    expect_lines(first_block);
    console_.type("3");
    ASSERT_TRUE(wait_for_row("3) Suomi")) << "question 3 never showed";
    expect_lines({
        {{"3", light_green}},
        {{"YOU SUCK!", red, true}},
        {{"Kysymys ", yellow}, {"3", light_blue}},
        {{"Mikä maa marssii viimeisenä olympialaisten avajaisissa?", green}},
    });
    console_.type("\x03");
    EXPECT_EQ(quiz_->wait(), 255);
    // The shell's text after the end comes in the console's default colours,
    // grey on black; what the quiz wrote keeps its colours.
    console_.write("$ ");
    expect_lines({
        {{"^C", light_green}},
        {{"$", light_grey}},
        {{"YOU SUCK!", red, true}},
    });
}

}  // namespace
