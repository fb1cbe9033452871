// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The table of keys a PC gives as two codes (tests/data/pc_keys.tsv), for each
// platform's tests to run against its edge.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "harness/environment.h"
#include "harness/read_file.h"

struct PcKey {
    std::string name;
    std::string bytes;  // what a terminal sends for it
    std::uint8_t first_code;
    std::uint8_t second_code;
    std::string second_code_echo;  // as the quiz shows it, in UTF-8
};

inline std::vector<PcKey> pc_keys() {
    std::vector<PcKey> keys;
    std::istringstream table(read_file(test_data_path("pc_keys.tsv")));
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream columns(line);
        std::string name;
        std::string hex_bytes;
        std::string codes;
        std::getline(columns, name, '\t');
        std::getline(columns, hex_bytes, '\t');
        std::getline(columns, codes, '\t');
        PcKey key{name, "", 0, 0, ""};
        std::getline(columns, key.second_code_echo, '\t');
        std::istringstream hex(hex_bytes);
        for (unsigned byte = 0; hex >> std::hex >> byte;) {
            key.bytes += static_cast<char>(byte);
        }
        unsigned first = 0;
        unsigned second = 0;
        std::istringstream(codes) >> first >> second;
        key.first_code = static_cast<std::uint8_t>(first);
        key.second_code = static_cast<std::uint8_t>(second);
        keys.push_back(key);
    }
    return keys;
}
