// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The real quiz in a pseudo-terminal, typed at with seeded random bytes:
// invalid UTF-8, whole and cut escape sequences, NUL, 0xFF, control
// characters, long pastes. Whatever comes, it shows its 60 judged blocks and
// the credits and ends with 0, or, when the interrupt or quit key follows, ends
// by the break path with 255; and every key is judged exactly once, in order.
//
// SOAK_INPUTS sets how many inputs are tried (default 30), SOAK_SEED the first
// seed (default 1); input i uses seed SOAK_SEED + i, so a failure reproduces alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/core/cp437.h"
#include "console/core/key_decoder.h"
#include "harness/pty_session.h"
#include "quiz/question_bank.h"

namespace {

constexpr int default_input_count = 30;
constexpr unsigned default_first_seed = 1;
constexpr std::size_t question_count = question_bank.size();
// Typed in one write, the whole input fits the terminal's input buffer (4095
// bytes in raw mode), so the quiz never waits between two of its bytes: an
// escape sequence can be cut short only at the end of the input.
constexpr std::size_t max_input_bytes = 4000;

// The terminal's signal keys: Ctrl+C and Ctrl+\ break, Ctrl+Z suspends.
constexpr char interrupt_key = '\x03';
constexpr char quit_key = '\x1c';
constexpr char suspend_key = '\x1a';

constexpr std::string_view right_verdict = "HEY YOUR RIGHT!";
constexpr std::string_view wrong_verdict = "YOU SUCK!";
constexpr std::string_view credits = "Made By: VARTEK & Pelmar";

unsigned from_environment(const char* name, unsigned otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

class RandomBytes {
public:
    explicit RandomBytes(unsigned seed) : random_(seed) {}

    std::size_t below(std::size_t bound) { return random_() % bound; }

    template <typename T, std::size_t n>
    const T& one_of(const T (&choices)[n]) {
        return choices[below(n)];
    }

    // A byte from `draw`, drawn again while it is one of the terminal's signal keys.
    template <typename Draw>
    static char except_signal_keys(Draw draw) {
        for (;;) {
            const char candidate = draw();
            if (candidate != interrupt_key && candidate != quit_key && candidate != suspend_key) {
                return candidate;
            }
        }
    }

    // Bytes that give no key: an unknown sequence with many parameters, often
    // more than the decoder keeps. Between answers, they spread the answers
    // over many reads of the quiz, and often cut a sequence between two reads.
    std::string keyless_piece() {
        std::string piece = "\x1b[";
        for (std::size_t n = below(100); n > 0; --n) {
            piece += below(4) == 0 ? ';' : static_cast<char>('0' + below(10));
        }
        return piece + 'z';
    }

    // One stretch of typing of a kind chosen at random.
    std::string piece() {
        static constexpr std::string_view utf8_characters[] = {"ä", "ö", "é", "Ä", "ü", "─", "☺", "⌂", "€", "й", "😀"};
        static constexpr std::string_view invalid_utf8[] = {
            "\x80", "\xbf", "\xc0\x80", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80",
            "\xfe", "\xff"};
        static constexpr std::string_view key_sequences[] = {
            "\x1b[A",   "\x1b[B",    "\x1bOC",  "\x1b[H",  "\x1b[1;5D", "\x1bOP", "\x1b[15~",
            "\x1b[24~", "\x1b[3;2~", "\x1b[[B", "\x1b[2^", "\x1bn",     "\x1bM",  "\x1b"};
        static constexpr std::string_view unknown_sequences[] = {
            "\x1b[?25h", "\x1b[200~", "\x1b[6n", "\x1b]0;x\x07", "\x1bP", "\x1b[99~", "\x1b[1;2;3;4;5;6;7;8;9;10z"};
        std::string piece;
        switch (below(9)) {
            case 0:  // answers
                for (std::size_t n = 1 + below(8); n > 0; --n) {
                    piece += static_cast<char>('1' + below(3));
                }
                break;
            case 1:  // printable ASCII
                for (std::size_t n = 1 + below(12); n > 0; --n) {
                    piece += static_cast<char>(' ' + below(95));
                }
                break;
            case 2:
                piece = one_of(utf8_characters);
                break;
            case 3:
                piece = one_of(invalid_utf8);
                break;
            case 4: {  // a key's sequence, whole or cut short
                const std::string_view sequence = one_of(key_sequences);
                piece = sequence.substr(0, below(3) == 0 ? 1 + below(sequence.size()) : sequence.size());
                break;
            }
            case 5:
                piece = below(2) == 0 ? keyless_piece() : std::string(one_of(unknown_sequences));
                break;
            case 6:  // NUL and 0xFF
                piece = std::string(1 + below(3), below(2) == 0 ? '\0' : '\xff');
                break;
            case 7:  // a control character, DEL among them
                piece = except_signal_keys([&] { return below(33) == 32 ? '\x7f' : static_cast<char>(below(32)); });
                break;
            default:  // a long paste
                for (std::size_t n = 200 + below(800); n > 0; --n) {
                    piece += except_signal_keys([&] { return static_cast<char>(below(256)); });
                }
        }
        return piece;
    }

private:
    std::mt19937 random_;
};

// What one read_key after another returns for these bytes: each key's
// character, and after a 0 its second code. `second_codes` marks those.
struct Answers {
    std::vector<std::uint8_t> codes;
    std::vector<bool> second_codes;
};

// The keys are taken after each byte, as the console takes them.
Answers answers_read(std::string_view typed) {
    console::KeyDecoder decoder;
    Answers answers;
    const auto take_keys = [&] {
        while (const auto key = decoder.next_key()) {
            answers.codes.push_back(key->character);
            answers.second_codes.push_back(false);
            if (key->character == 0) {
                answers.codes.push_back(key->scan_code != 0 ? key->scan_code : console::ctrl_2_scan_code);
                answers.second_codes.push_back(true);
            }
        }
    };
    for (char byte : typed) {
        decoder.feed(static_cast<std::uint8_t>(byte));
        take_keys();
    }
    // The input ends: the quiz's wait for the rest of a sequence times out.
    decoder.finish_pending();
    take_keys();
    return answers;
}

// True when, after the 60 questions have taken their answers, a key left over
// is Enter or a line feed, which ends the final wait. A pending second code is
// dropped by that wait.
bool ends_final_wait_by_itself(const Answers& answers) {
    for (std::size_t i = question_count; i < answers.codes.size(); ++i) {
        if (!answers.second_codes[i] && (answers.codes[i] == '\r' || answers.codes[i] == '\n')) {
            return true;
        }
    }
    return false;
}

struct SoakInput {
    std::string typed;
    // Typed after the quiz has taken all of `typed`; none: the input ends normally.
    std::optional<char> break_key;
};

// Random pieces until the quiz has answers enough: for all 60 questions and
// some for the final wait, or, to end by a break, for fewer than 60. A sparse
// input has keyless pieces between the others.
SoakInput make_input(unsigned seed) {
    RandomBytes random(seed);
    SoakInput input;
    const bool by_break = random.below(4) == 0;
    const bool sparse = random.below(2) == 0;
    const std::size_t wanted_answers = by_break ? random.below(question_count) : question_count + random.below(30);
    for (std::size_t answer_count = 0; answer_count < wanted_answers;) {
        const std::string candidate =
            input.typed + (sparse && random.below(2) == 0 ? random.keyless_piece() : random.piece());
        const std::size_t candidate_answers = answers_read(candidate).codes.size();
        if (candidate.size() <= max_input_bytes && (!by_break || candidate_answers < question_count)) {
            input.typed = candidate;
            answer_count = candidate_answers;
        }
    }
    if (by_break) {
        input.break_key = random.below(2) == 0 ? interrupt_key : quit_key;
    }
    return input;
}

std::string utf8_of(const console::counted_string& text) {
    std::string utf8;
    for (char byte : text.view()) {
        utf8 += console::utf8_of(console::cp437_glyphs[static_cast<std::uint8_t>(byte)]).view();
    }
    return utf8;
}

std::string count_line(int score) { return "Tyypillä on about " + std::to_string(score) + " oikeeta vastausta."; }

// The lines the quiz wrote, without their colour sequences and carriage
// returns. Read from its output rather than from an emulator's screen: what
// is checked is what the quiz wrote, whatever glyphs the random keys echo.
std::vector<std::string> lines_written(std::string_view output) {
    std::vector<std::string> lines(1);
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\x1b') {
            // ESC [ then parameters up to the final byte.
            for (at += 2; at < output.size() && (output[at] < 0x40 || output[at] > 0x7E); ++at) {
            }
        } else if (output[at] == '\n') {
            lines.emplace_back();
        } else if (output[at] != '\r') {
            lines.back() += output[at];
        }
    }
    return lines;
}

// The blocks written, in order: headers, verdicts, count lines.
struct Blocks {
    std::vector<std::string> headers;
    std::vector<bool> verdicts;  // true: right
    std::vector<std::string> count_lines;
};

Blocks blocks_written(const std::vector<std::string>& lines) {
    Blocks blocks;
    for (const std::string& line : lines) {
        if (line.starts_with("Kysymys ")) {
            blocks.headers.push_back(line);
        } else if (line == right_verdict || line == wrong_verdict) {
            blocks.verdicts.push_back(line == right_verdict);
        } else if (line.starts_with("Tyypillä on about ")) {
            blocks.count_lines.push_back(line);
        }
    }
    return blocks;
}

// True once the quiz has written the whole block of question `number` and waits for its answer.
bool waits_at_question(const std::vector<std::string>& lines, std::size_t number) {
    const Question& question = question_bank[number - 1];
    return lines.size() >= 7 && lines.back().empty() && lines[lines.size() - 2] == "3) " + utf8_of(question.option3) &&
           lines[lines.size() - 7] == "Kysymys " + std::to_string(number);
}

// Each of the first `judged` answers judged against its question, and the count after each.
void expect_judged_in_order(const Blocks& blocks, const Answers& answers, std::size_t judged) {
    ASSERT_EQ(blocks.verdicts.size(), judged) << "every answer judged exactly once";
    ASSERT_EQ(blocks.count_lines.size(), judged);
    int score = 0;
    for (std::size_t i = 0; i < judged; ++i) {
        const bool right = console::upper_case(answers.codes[i]) ==
                           console::upper_case(static_cast<std::uint8_t>(question_bank[i].key));
        score += right ? 1 : 0;
        EXPECT_EQ(blocks.verdicts[i], right) << "question " << i + 1 << ", answer code " << int{answers.codes[i]};
        EXPECT_EQ(blocks.count_lines[i], count_line(score)) << "question " << i + 1;
    }
}

std::string last_nonempty_line(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!line->empty()) {
            return *line;
        }
    }
    return "";
}

TEST(QuizSoak, RandomKeysAreEachJudgedOnceAndTheQuizEndsAsItShould) {
    const unsigned first_seed = from_environment("SOAK_SEED", default_first_seed);
    const unsigned input_count = from_environment("SOAK_INPUTS", default_input_count);
    for (unsigned seed = first_seed; seed < first_seed + input_count; ++seed) {
        SCOPED_TRACE("SOAK_SEED=" + std::to_string(seed) + " SOAK_INPUTS=1");
        const SoakInput input = make_input(seed);
        const Answers answers = answers_read(input.typed);
        PtySession quiz(program_path("quiz"));
        const auto quiz_wrote = [&](const std::function<bool(const std::vector<std::string>&)>& condition) {
            return quiz.wait_until([&] { return condition(lines_written(quiz.output())); });
        };
        // Typed only once the quiz is in its own mode, where every byte reaches it unchanged.
        ASSERT_TRUE(quiz_wrote([](const auto& lines) { return waits_at_question(lines, 1); }));
        quiz.type(input.typed);

        if (input.break_key) {
            const std::size_t judged = answers.codes.size();
            ASSERT_TRUE(quiz_wrote([&](const auto& lines) { return waits_at_question(lines, judged + 1); }))
                << quiz.output();
            quiz.type(std::string(1, *input.break_key));
            EXPECT_EQ(quiz.wait_for_exit(), 255);
            const std::vector<std::string> lines = lines_written(quiz.output());
            EXPECT_EQ(last_nonempty_line(lines), "^C");
            EXPECT_EQ(blocks_written(lines).headers.size(), judged + 1);
            expect_judged_in_order(blocks_written(lines), answers, judged);
            continue;
        }

        if (!ends_final_wait_by_itself(answers)) {
            ASSERT_TRUE(quiz_wrote([](const auto& lines) {
                return std::find(lines.begin(), lines.end(), credits) != lines.end();
            })) << quiz.output();
            quiz.type("\r");
        }
        EXPECT_EQ(quiz.wait_for_exit(), 0);
        const std::vector<std::string> lines = lines_written(quiz.output());
        const Blocks blocks = blocks_written(lines);
        ASSERT_EQ(blocks.headers.size(), question_count);
        for (std::size_t i = 0; i < question_count; ++i) {
            EXPECT_EQ(blocks.headers[i], "Kysymys " + std::to_string(i + 1));
        }
        expect_judged_in_order(blocks, answers, question_count);
        EXPECT_NE(std::find(lines.begin(), lines.end(), credits), lines.end());
        EXPECT_TRUE(same_mode(quiz.mode(), cooked_mode()));
    }
    std::cout << "soak inputs tried: " << input_count << " (seeds " << first_seed << " to "
              << first_seed + input_count - 1 << ")\n";
}

}  // namespace
