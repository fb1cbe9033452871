// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Built twice by the tests: a text code page 437 has must build, one it lacks must not.
#include "console/core/counted_string.h"

using console::operator""_cp437;

#ifdef OUTSIDE_CP437
constexpr auto text = "Hinta 5 €"_cp437;
#else
constexpr auto text = "Hinta 5 £"_cp437;
#endif

int main() { return static_cast<int>(text.size()); }
