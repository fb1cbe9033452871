// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// What the screen can show and which dialect of escape sequences it speaks,
// two choices made apart from the output and the environment. Pure.
#pragma once

#include <optional>
#include <string_view>

namespace console {

enum class ScreenKind {
    plain,       // a pipe, a file or a dumb terminal: the text alone, Unix line ends
    monochrome,  // a terminal without colours: clearing and wrapping, no SGR colour
    color,       // a terminal: colours, clearing and wrapping
};

// Read only where the screen takes escape sequences.
enum class ScreenDialect {
    xterm,  // xterm's sequences, which the other terminals read too
    // Emacs's terminal (`M-x term`, `ansi-term`: TERM=eterm, eterm-color), which
    // reads fewer sequences than xterm and takes Meta itself.
    eterm,
};

// `term` is the value of TERM, or nothing when unset: an unset, empty or
// "dumb" TERM means a terminal that takes no escape sequences.
constexpr bool term_takes_sequences(std::optional<std::string_view> term) {
    return term && !term->empty() && *term != "dumb";
}

// `no_color` is the value of NO_COLOR, or nothing when unset: one that is set
// and not empty asks for no colour (no-color.org).
constexpr ScreenKind choose_screen_kind(bool output_takes_sequences, std::optional<std::string_view> no_color) {
    if (!output_takes_sequences) {
        return ScreenKind::plain;
    }
    return no_color && !no_color->empty() ? ScreenKind::monochrome : ScreenKind::color;
}

constexpr ScreenDialect choose_screen_dialect(std::optional<std::string_view> term) {
    return term && term->starts_with("eterm") ? ScreenDialect::eterm : ScreenDialect::xterm;
}

}  // namespace console
