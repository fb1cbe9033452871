// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// One question's block on the screen, in the PC's colours, and its judging.
#include "quiz/ask_question.h"

#include "quiz/colored_writers.h"
#include "quiz/colors.h"

using console::operator""_cp437;

// Kept between calls: ask_question adds one for a right answer and never takes any away, then
// prints the running count whichever way the answer was judged.
std::int16_t score = 0;
std::uint8_t last_key = 0;

namespace {

// Converted to code page 437 when compiled, so a character the code page lacks stops the build.
constexpr auto header_text = "Kysymys "_cp437;
constexpr auto rule_text = "──────────"_cp437;
constexpr auto option1_label = "1) "_cp437;
constexpr auto option2_label = "2) "_cp437;
constexpr auto option3_label = "3) "_cp437;
constexpr auto right_verdict = "HEY YOUR RIGHT!"_cp437;
constexpr auto wrong_verdict = "YOU SUCK!"_cp437;
constexpr auto count_before = "Tyypillä on about "_cp437;
constexpr auto count_after = " oikeeta vastausta."_cp437;

}  // namespace

void ask_question(std::int16_t number, console::counted_string text, console::counted_string option1,
                  console::counted_string option2, console::counted_string option3, char key) {
    write_colored(header_text, yellow);
    write_number_line_colored(number, light_blue);
    write_line_colored(rule_text, blue);
    write_line_colored(text, green);
    write_colored(option1_label, green);
    write_line_colored(option1, light_green);
    write_colored(option2_label, green);
    write_line_colored(option2, light_green);
    write_colored(option3_label, green);
    write_line_colored(option3, light_green);

    // Holds the key as read; upper-casing is applied only to the values used for the echo and the
    // comparison.
    last_key = console::read_key();

    console::counted_string echo;
    echo.push_back(static_cast<char>(console::upper_case(last_key)));
    write_line_colored(echo, light_green);
    console::end_line();

    // Upper-casing leaves the digits '1' to '3' as they are. Any key but the right one counts as
    // wrong, and the question is not asked again.
    if (console::upper_case(static_cast<std::uint8_t>(key)) == console::upper_case(last_key)) {
        write_line_colored(right_verdict, light_cyan);
        ++score;
    } else {
        write_line_colored(wrong_verdict, blinking_red);
    }
    console::end_line();

    write_colored(count_before, green);
    write_number_colored(score, white);
    // The credits set no colour and so take this green; another colour here would change them too.
    write_line_colored(count_after, green);
    console::end_line();
}
