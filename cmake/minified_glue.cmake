# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# In the browser build, a program's Emscripten glue (its .js) is minified by
# esbuild once the link has written it, as the page's own scripts are; elsewhere
# this does nothing. A custom command on a target must be added in the
# directory that makes the target, hence a function for each program's folder.
function(minify_web_glue)
    if(NOT EMSCRIPTEN)
        return()
    endif()
    find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
    foreach(target IN LISTS ARGN)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${NODE_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/tools/minify_glue.mjs $<TARGET_FILE:${target}>
            VERBATIM)
    endforeach()
endfunction()
