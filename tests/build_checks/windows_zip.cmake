# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The Windows zip holds its folder with each program, LICENSE.txt and
# README.txt, and nothing else; the two texts with CRLF line ends, for
# Notepad before Windows 10 1809. Run with -DZIP=... -DFOLDER=... -DPROGRAMS=a;b;...
# -DWORK_DIR=... (emptied and used to unpack).
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${ZIP}: cannot be read")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
set(expected)
foreach(program IN LISTS PROGRAMS)
    list(APPEND expected ${FOLDER}/${program}.exe)
endforeach()
list(APPEND expected ${FOLDER}/LICENSE.txt ${FOLDER}/README.txt)
if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "${ZIP} holds\n  ${entries}\nnot\n  ${expected}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK_DIR})
foreach(text LICENSE.txt README.txt)
    file(READ ${WORK_DIR}/${FOLDER}/${text} content HEX)
    # Every line feed (0a) after a carriage return (0d): none alone, and one at least.
    string(REGEX MATCHALL "(..)" bytes "${content}")
    set(previous "")
    set(line_ends 0)
    foreach(byte IN LISTS bytes)
        if(byte STREQUAL "0a")
            if(NOT previous STREQUAL "0d")
                message(FATAL_ERROR "${text} in ${ZIP}: a line ends without a carriage return")
            endif()
            math(EXPR line_ends "${line_ends} + 1")
        endif()
        set(previous ${byte})
    endforeach()
    if(line_ends EQUAL 0)
        message(FATAL_ERROR "${text} in ${ZIP}: no line ends")
    endif()
endforeach()
