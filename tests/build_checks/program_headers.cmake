# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# For the checks of what the programs link: fails on an empty PROGRAMS (the list
# is the build's, and an empty one would pass without looking at anything), and
# reads a program's headers as a tool prints them.
if(NOT PROGRAMS)
    message(FATAL_ERROR "no program to check: PROGRAMS is empty")
endif()

# Sets `out` to what the command in ARGN prints for `program`; fails when it fails.
function(program_headers program out)
    execute_process(COMMAND ${ARGN} ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} ${program} failed")
    endif()
    set(${out} "${headers}" PARENT_SCOPE)
endfunction()
