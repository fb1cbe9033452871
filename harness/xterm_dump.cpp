// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The parser of xterm's screen dump.
#include "harness/xterm_dump.h"

#include <algorithm>
#include <string>

namespace {

// Applies one SGR parameter of the dump to `pen`: blink, or a colour as an
// ANSI number (30-37, 90-97, 40-47, 100-107) or a palette index (38:5:N, 48:5:N).
void apply_sgr_parameter(std::string_view parameter, ScreenCell& pen) {
    const int number = std::stoi(std::string(parameter));
    constexpr std::string_view palette_index = ":5:";
    const std::size_t index_at = parameter.find(palette_index);
    if (number == 5) {
        pen.blink = true;
    } else if (number >= 30 && number <= 37) {
        pen.foreground = pc_colour_of_palette_index(number - 30);
    } else if (number >= 90 && number <= 97) {
        pen.foreground = pc_colour_of_palette_index(number - 90 + 8);
    } else if (number >= 40 && number <= 47) {
        pen.background = pc_colour_of_palette_index(number - 40);
    } else if (number >= 100 && number <= 107) {
        pen.background = pc_colour_of_palette_index(number - 100 + 8);
    } else if ((number == 38 || number == 48) && index_at != std::string_view::npos) {
        const int index = std::stoi(std::string(parameter.substr(index_at + palette_index.size())));
        (number == 38 ? pen.foreground : pen.background) = pc_colour_of_palette_index(index);
    }
}

}  // namespace

// Per line a line-size mark (Esc # 5), then each cell as an SGR sequence with
// all its attributes and the cell's character; trailing blanks are left out.
// The characters are in UTF-8 whatever the locale.
std::vector<ScreenRow> parse_xterm_dump(std::string_view dump) {
    std::vector<ScreenRow> rows(1);
    ScreenCell pen;
    for (std::size_t at = 0; at < dump.size();) {
        const auto byte = static_cast<unsigned char>(dump[at]);
        if (byte == '\x1b' && at + 1 < dump.size() && dump[at + 1] == '#') {
            at += 3;
        } else if (byte == '\x1b' && at + 1 < dump.size() && dump[at + 1] == '[') {
            const std::size_t end = dump.find('m', at);
            pen = ScreenCell{};
            std::string_view parameters = dump.substr(at + 2, end - at - 2);
            while (!parameters.empty()) {
                const std::size_t separator = std::min(parameters.find(';'), parameters.size());
                apply_sgr_parameter(parameters.substr(0, separator), pen);
                parameters.remove_prefix(std::min(separator + 1, parameters.size()));
            }
            at = end + 1;
        } else if (byte == '\r') {
            ++at;
        } else if (byte == '\n') {
            rows.emplace_back();
            ++at;
        } else {
            const std::size_t length = utf8_length(byte);
            ScreenCell cell = pen;
            cell.glyph = std::string(dump.substr(at, length));
            rows.back().push_back(cell);
            at += length;
        }
    }
    return rows;
}
