// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The character set a locale's codeset names (as nl_langinfo(CODESET) gives
// it), through glibc's converter: the Linux terminal's, and its tests'.
#pragma once

#include "console/core/charset.h"

namespace console {

// UTF-8 for UTF-8 and the C locale's ASCII; for any other set, its bytes for
// the glyphs it has, and the ASCII stand-ins where it has none or is unknown.
Charset charset_of_codeset(const char* codeset);

// The character set of the locale the program runs in, in which the terminal shows and sends text.
Charset terminal_charset();

}  // namespace console
