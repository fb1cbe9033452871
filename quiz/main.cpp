// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The quiz: title, the 60 questions in order, credits, a wait for Enter.
#include "console/console.h"
#include "quiz/ask_question.h"
#include "quiz/colored_writers.h"
#include "quiz/colors.h"
#include "quiz/question_bank.h"

using console::operator""_cp437;

namespace {

constexpr auto title = "TUPERALOMINA V1.0"_cp437;
constexpr auto credits = "Made By: VARTEK & Pelmar"_cp437;

[[noreturn]] void run_quiz() {
    console::start_console();
    score = 0;
    console::clear_screen();
    write_line_colored(title, white);
    console::end_line();
    for (const Question& question : question_bank) {
        ask_question(question.number, question.text, question.option1, question.option2, question.option3,
                     question.key);
    }
    // No colour of its own: the credits show in the colour the last count line left.
    console::write_text(credits);
    console::end_line();
    console::read_line();
    console::exit_program(0);
}

}  // namespace

int main() { run_quiz(); }
