// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The locale's character set on Linux: its codeset, from nl_langinfo, turned
// into a Charset through glibc's converter (iconv).
#include "console/posix/codeset.h"

#include <clocale>
#include <cstddef>
#include <iconv.h>
#include <langinfo.h>
#include <optional>

namespace console {

Charset charset_of_codeset(const char* codeset) {
    if (writes_utf8(codeset)) {
        return Charset();
    }
    const iconv_t to_codeset = iconv_open(codeset, "UTF-32LE");
    if (to_codeset == reinterpret_cast<iconv_t>(-1)) {
        // A set glibc's converter does not know gets the ASCII stand-ins.
        return Charset::eight_bit([](char32_t) -> std::optional<std::uint8_t> { return std::nullopt; });
    }
    // glibc's converter gives the set's bytes.
    const Charset charset = Charset::eight_bit([&](char32_t character) -> std::optional<std::uint8_t> {
        char in[4];
        for (int i = 0; i < 4; ++i) {
            in[i] = static_cast<char>((character >> (8 * i)) & 0xFF);
        }
        char out[8];
        char* in_next = in;
        char* out_next = out;
        std::size_t in_left = sizeof in;
        std::size_t out_left = sizeof out;
        const bool converted =
            iconv(to_codeset, &in_next, &in_left, &out_next, &out_left) != static_cast<std::size_t>(-1);
        iconv(to_codeset, nullptr, nullptr, nullptr, nullptr);
        // A character that takes more than one byte is not one of an 8-bit set's glyphs.
        if (!converted || out_next - out != 1) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(out[0]);
    });
    iconv_close(to_codeset);
    return charset;
}

// The terminal shows and sends text in the locale's set, as the other programs in it do.
Charset terminal_charset() {
    setlocale(LC_CTYPE, "");
    return charset_of_codeset(nl_langinfo(CODESET));
}

}  // namespace console
