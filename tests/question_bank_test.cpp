// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The question bank's rules: numbering, keys, lengths, letters and the quoted texts.
#include "quiz/question_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>

namespace {

using console::operator""_cp437;

// Gathers the three separate option fields into one array, in the order of the keys '1' to '3', so
// that the tests below can loop over them or index them. The views do not own their characters;
// callers pass elements of the bank, which outlive them.
std::array<std::string_view, 3> options_of(const Question& question) {
    return {question.option1.view(), question.option2.view(), question.option3.view()};
}

// Questions count from 1 and places from 0, so question 60 is at place 59. This relies on the
// order that the first test checks.
const Question& question_number(int number) { return question_bank.at(number - 1); }

// The key is a character, so '3' - '1' gives place 2, the third option. A key outside '1' to '3'
// makes at() throw instead of reading past the array.
std::string_view right_option(const Question& question) { return options_of(question).at(question.key - '1'); }

// The questions whose options are places, countries, years, counts, distances, a weight or events.
const std::map<int, std::array<console::counted_string, 3>> fixed_options = {
    {1, {"Helsingissä"_cp437, "Pariisissa"_cp437, "Ateenassa"_cp437}},
    {3, {"Isäntämaa"_cp437, "Arvotaan"_cp437, "Suomi"_cp437}},
    {4, {"Venäjä"_cp437, "Ruotsi"_cp437, "Kreikka"_cp437}},
    {5, {"1979"_cp437, "1968"_cp437, "1953"_cp437}},
    {7, {"Oslossa"_cp437, "New Yorkissa"_cp437, "Pariisissa"_cp437}},
    {13, {"10"_cp437, "11"_cp437, "12"_cp437}},
    {22, {"Australiasta"_cp437, "Yhdysvalloista"_cp437, "Englannista"_cp437}},
    {23, {"800m"_cp437, "500m"_cp437, "1000m"_cp437}},
    {24, {"Afrikasta"_cp437, "Bulgariasta"_cp437, "Marokosta"_cp437}},
    {25, {"Kuopiossa"_cp437, "Jyväskylässä"_cp437, "Rovaniemellä"_cp437}},
    {27, {"2 kg"_cp437, "4kg"_cp437, "7 kg"_cp437}},
    {30, {"3"_cp437, "7"_cp437, "10"_cp437}},
    {33, {"Los Angelesissa"_cp437, "Tukholmassa"_cp437, "Dallas"_cp437}},
    {34, {"3"_cp437, "12"_cp437, "8"_cp437}},
    {36, {"Roomassa"_cp437, "Helsingissä"_cp437, "Oslossa"_cp437}},
    {38, {"Helsingissä"_cp437, "Ateenassa"_cp437, "Lontoossa"_cp437}},
    {40, {"7"_cp437, "17"_cp437, "20"_cp437}},
    {41, {"Montrealissa"_cp437, "Moskovassa"_cp437, "Tokiossa"_cp437}},
    {43, {"42 195m"_cp437, "46 275m"_cp437, "39 950m"_cp437}},
    {45, {"Berliinissä"_cp437, "Tokiossa"_cp437, "Kööpenhaminassa"_cp437}},
    {46, {"2"_cp437, "9"_cp437, "4"_cp437}},
    {48, {"Keihäänheitto"_cp437, "1500 m"_cp437, "Kolmiloikka"_cp437}},
    {51, {"Bostonissa"_cp437, "Lontoossa"_cp437, "Tukholmassa"_cp437}},
    {52, {"1940"_cp437, "1934"_cp437, "1956"_cp437}},
    {54, {"20"_cp437, "10"_cp437, "5"_cp437}},
    {55, {"3"_cp437, "5"_cp437, "7"_cp437}},
    {56, {"7"_cp437, "23"_cp437, "12"_cp437}},
    {58, {"37"_cp437, "53"_cp437, "69"_cp437}},
    {59, {"1"_cp437, "3"_cp437, "5"_cp437}},
};

TEST(QuestionBank, NumbersRunFromOneToSixtyInOrder) {
    for (std::size_t place = 0; place < question_bank.size(); ++place) {
        // The place is unsigned and is cast so that both sides compare as int. The tests that look
        // a question up by its number depend on this rule.
        EXPECT_EQ(question_bank[place].number, static_cast<int>(place) + 1);
    }
}

TEST(QuestionBank, KeysAreSpreadOverTheThreePlaces) {
    std::map<char, int> key_counts;
    for (const Question& question : question_bank) {
        ++key_counts[question.key];
    }
    // Comparing the whole map also catches a key other than these three, which would add an entry.
    // The counts add up to 23 + 17 + 20 = 60, so a missing or extra question fails here too.
    EXPECT_EQ(key_counts, (std::map<char, int>{{'1', 23}, {'2', 17}, {'3', 20}}));
}

TEST(QuestionBank, EveryQuestionFitsOneLineAndEndsInAQuestionMark) {
    for (const Question& question : question_bank) {
        SCOPED_TRACE(question.number);
        // Code page 437 has one byte per character, so size() counts characters and an ä counts
        // once. Both limits are reached by texts quoted below: question 27 has 31 characters and
        // question 46 has 77.
        EXPECT_GE(question.text.size(), 31u);
        EXPECT_LE(question.text.size(), 77u);
        EXPECT_TRUE(question.text.view().ends_with('?'));
    }
}

TEST(QuestionBank, EveryQuestionHasThreeDifferentShortOptions) {
    for (const Question& question : question_bank) {
        SCOPED_TRACE(question.number);
        const auto options = options_of(question);
        for (std::string_view option : options) {
            EXPECT_GE(option.size(), 1u);
            // "Kööpenhaminassa" in question 45 is exactly 15 characters long.
            EXPECT_LE(option.size(), 15u);
        }
        // A set keeps equal texts once, compared by content, so two equal options would leave a
        // size of 2.
        EXPECT_EQ(std::set<std::string_view>(options.begin(), options.end()).size(), 3u);
    }
}

TEST(QuestionBank, BeyondPrintableAsciiOnlyTheFourFinnishLetters) {
    // ä, ö, ü and é in code page 437.
    const std::string_view allowed_high_bytes = "\x84\x94\x81\x82";
    const auto check = [&](std::string_view text) {
        for (char byte : text) {
            // Where char is signed, a byte such as 0x84 is negative and fails the first
            // comparison; where it is unsigned, it is 132 and fails the second. Either way it goes
            // on to the list of allowed bytes.
            const bool printable_ascii = byte >= ' ' && byte <= '~';
            EXPECT_TRUE(printable_ascii || allowed_high_bytes.find(byte) != std::string_view::npos)
                << "byte " << static_cast<int>(static_cast<unsigned char>(byte)) << " in " << text;
        }
    };
    for (const Question& question : question_bank) {
        SCOPED_TRACE(question.number);
        check(question.text.view());
        for (std::string_view option : options_of(question)) {
            check(option);
        }
    }
}

TEST(QuestionBank, FirstRecordIsTheFirstWorldChampionshipsQuestion) {
    const Question& first = question_bank.front();
    EXPECT_EQ(first.number, 1);
    // The bytes are spelled out here, so this check does not depend on the _cp437 literal. A hex
    // escape takes in all the hex digits that follow it; the space, r and i after each \x84 end
    // it, but a letter from a to f would not.
    EXPECT_EQ(first.text.view(), "Miss\x84 j\x84rjestettiin ensimm\x84iset yleisurheilun MM-kisat?");
    EXPECT_EQ(first.option1.view(), "Helsingiss\x84");
    EXPECT_EQ(first.option2.view(), "Pariisissa");
    EXPECT_EQ(first.option3.view(), "Ateenassa");
    EXPECT_EQ(first.key, '1');
}

TEST(QuestionBank, QuotedQuestionTextsAreExact) {
    // Keep the numbers unique: a std::map built from a list holds one entry per number, so the
    // text of a repeated number would go unchecked without an error.
    const std::map<int, console::counted_string> quoted_texts = {
        {1, "Missä järjestettiin ensimmäiset yleisurheilun MM-kisat?"_cp437},
        {13, "Montako aitaa on radalla peräkkäin 110 metrin aitajuoksussa?"_cp437},
        {23, "Kuinka pitkällä juoksumatkalla saa vielä käyttää lähtötelineitä?"_cp437},
        {27, "Paljonko miesten kiekko painaa?"_cp437},
        {43, "Kuinka pitkä on maratonjuoksun reitti?"_cp437},
        {46, "Montako mitalia suomalaiset yleisurheilijat saivat Münchenin olympiakisoissa?"_cp437},
        {48, "Mikä on kymmenottelun viimeinen laji?"_cp437},
        {59, "Montako mitalia Suomi sai yleisurheilulajeissa Helsingin olympialaisissa?"_cp437},
    };
    for (const auto& [number, text] : quoted_texts) {
        EXPECT_EQ(question_number(number).text.view(), text.view()) << "question " << number;
    }
}

TEST(QuestionBank, PlacesYearsAndCountsAreTheQuotedOptions) {
    for (const auto& [number, expected] : fixed_options) {
        SCOPED_TRACE(number);
        const auto options = options_of(question_number(number));
        for (std::size_t place = 0; place < options.size(); ++place) {
            // Compared place by place, because the key names a place: the right words in another
            // order must fail. Spelling counts too, as in question 27 with "2 kg" but "4kg".
            EXPECT_EQ(options[place], expected[place].view());
        }
    }
}

TEST(QuestionBank, PersonOptionsHaveTheirQuestionsNameForm) {
    const std::regex first_name_and_surname("[A-Z][a-z]+ [A-Z][a-z]+");
    const std::regex surname_alone("[A-Z][a-z]+");
    // The surname may hold a space, a hyphen, an apostrophe or a Finnish letter, but no full stop.
    const std::regex initial_and_surname("[A-Z]\\. [A-Z][^.]+");
    for (const Question& question : question_bank) {
        // The table doubles as the list of questions whose options are not persons. Its 29 entries
        // leave 31 questions for this test, so each question's options are checked either there or
        // here; removing an entry moves that question to the name forms.
        if (fixed_options.contains(question.number)) {
            continue;
        }
        SCOPED_TRACE(question.number);
        const std::regex& form = question.number == 2    ? first_name_and_surname
                                 : question.number == 12 ? surname_alone
                                                         : initial_and_surname;
        for (std::string_view option : options_of(question)) {
            // regex_match must cover the whole option, so anything before or after the name fails.
            // "D. Long" fits the form with an initial.
            EXPECT_TRUE(std::regex_match(option.begin(), option.end(), form)) << option;
        }
    }
}

TEST(QuestionBank, OneRunnerIsNamedInTheWorldRecordAndMedalQuestions) {
    // The options of these three questions are counts, so the runner's name can be looked for only
    // in the question text.
    for (int number : {30, 40, 56}) {
        EXPECT_NE(question_number(number).text.view().find("Paavo Nurmi"), std::string_view::npos)
            << "question " << number;
    }
}

TEST(QuestionBank, TheTwoTokyoShotPutQuestionsShareOnlyTheWinner) {
    const Question& first = question_number(44);
    const Question& second = question_number(49);
    // The same winner stands at different places, so the key of one question is wrong for the
    // other.
    EXPECT_NE(first.key, second.key);
    EXPECT_EQ(right_option(first), "D. Long");
    EXPECT_EQ(right_option(second), "D. Long");
    for (std::string_view option : options_of(first)) {
        // The winner is skipped as the one shared name. Each of the other two must be missing from
        // all three options of the second question, so the six options hold five different names.
        if (option != right_option(first)) {
            // Held in a variable because begin() and end() must come from the same array; two
            // calls of options_of would give iterators into two different temporaries.
            const auto others = options_of(second);
            EXPECT_EQ(std::find(others.begin(), others.end(), option), others.end()) << option;
        }
    }
}

}  // namespace
