// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Keys that answer the whole quiz, for the tests and the benchmark that run it.
#pragma once

#include <string>

#include "quiz/question_bank.h"

// The right key of every question, in order.
inline std::string right_answers() {
    std::string keys;
    for (const Question& question : question_bank) {
        keys += question.key;
    }
    return keys;
}

// A wrong key for every question, in order.
inline std::string wrong_answers() {
    std::string keys;
    for (const Question& question : question_bank) {
        keys += question.key == '1' ? '2' : '1';
    }
    return keys;
}
