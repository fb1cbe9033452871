// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The control characters the console acts on, by name.
#pragma once

#include <cstdint>

namespace console::control_bytes {

inline constexpr std::uint8_t bell = 7;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t line_feed = 10;
inline constexpr std::uint8_t carriage_return = 13;
inline constexpr std::uint8_t escape = 27;
inline constexpr std::uint8_t del = 0x7F;

}  // namespace console::control_bytes
