// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The reader of a virtual console's screen memory.
#include "harness/console_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/core/cp437.h"

namespace {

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

// The attribute byte has the PC's layout: the foreground's number in the low
// nibble, the background's in the next three bits, blink in the top one.
ScreenCell console_cell(char32_t character, unsigned char attribute) {
    ScreenCell cell;
    cell.glyph = std::string(console::utf8_of(character).view());
    cell.foreground = attribute & 0x0F;
    cell.background = (attribute >> 4) & 0x07;
    cell.blink = (attribute & 0x80) != 0;
    return cell;
}

}  // namespace

std::vector<ScreenRow> read_console_memory(const std::filesystem::path& characters,
                                           const std::filesystem::path& attributes) {
    const std::string attribute_bytes = read_device(attributes);
    const std::string character_bytes = read_device(characters);
    // The attribute memory starts with rows, columns and the cursor's column and row.
    const int rows = static_cast<unsigned char>(attribute_bytes.at(0));
    const int columns = static_cast<unsigned char>(attribute_bytes.at(1));
    std::vector<ScreenRow> screen(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const auto cell = static_cast<std::size_t>(row * columns + column);
            char32_t character = 0;
            std::memcpy(&character, character_bytes.data() + 4 * cell, 4);
            screen[static_cast<std::size_t>(row)].push_back(
                console_cell(character, static_cast<unsigned char>(attribute_bytes.at(4 + 2 * cell + 1))));
        }
    }
    return screen;
}
