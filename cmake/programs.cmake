# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The shipped programs: each is made by add_program() in its own folder, which
# names it once, there, and appends it to the global property
# TUPERALOMINA_PROGRAMS; CMakeLists.txt reads that list after the folders
# (see there), and everything else that lists the programs takes it from there.
function(add_program name)
    add_executable(${name} ${ARGN})
    use_shipped_flags(${name})
    minify_web_glue(${name})
    set_property(GLOBAL APPEND PROPERTY TUPERALOMINA_PROGRAMS ${name})
endfunction()
