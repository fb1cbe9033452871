# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The warnings both projects compile with. A plain build only warns, so that a user's
# or a distribution's other compiler or flags never stop it; the presets in
# CMakePresets.json that developers and CI build with make them errors.
add_compile_options(-Wall -Wextra -Wpedantic)
