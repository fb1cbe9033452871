// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// What the screen can show, chosen from the output and the environment. Pure.
#pragma once

#include <optional>
#include <string_view>

namespace console {

enum class ScreenKind {
    plain,       // a pipe, a file or a dumb terminal: the text alone, Unix line ends
    monochrome,  // a terminal without colours: clearing and wrapping, no SGR colour
    color,       // a terminal: colours, clearing and wrapping
    // Emacs's terminal (`M-x term`, `ansi-term`: TERM=eterm, eterm-color), which
    // reads fewer sequences than xterm and takes Meta itself: the same, in the
    // sequences it reads.
    eterm_monochrome,
    eterm_color,
};

// `term` and `no_color` are the values of TERM and NO_COLOR, or nothing when unset.
// An unset, empty or "dumb" TERM means a terminal that takes no escape sequences;
// a NO_COLOR that is set and not empty asks for no colour (no-color.org).
constexpr ScreenKind choose_screen_kind(bool output_is_terminal, std::optional<std::string_view> term,
                                        std::optional<std::string_view> no_color) {
    if (!output_is_terminal || !term || term->empty() || *term == "dumb") {
        return ScreenKind::plain;
    }
    const bool is_eterm = term->starts_with("eterm");
    if (no_color && !no_color->empty()) {
        return is_eterm ? ScreenKind::eterm_monochrome : ScreenKind::monochrome;
    }
    return is_eterm ? ScreenKind::eterm_color : ScreenKind::color;
}

}  // namespace console
