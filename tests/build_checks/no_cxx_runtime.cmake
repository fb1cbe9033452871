# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Fails when a program needs the C++ runtime library at run time: its dynamic
# section names libstdc++ (a heap allocation or an exception pulls it in).
#   cmake -DREADELF=readelf "-DPROGRAMS=bin/quiz;bin/sweep1" -P no_cxx_runtime.cmake
# The list is the build's: an empty one would pass without looking at anything.
if(NOT PROGRAMS)
    message(FATAL_ERROR "no program to check: PROGRAMS is empty")
endif()
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic_section RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf -d ${program} failed")
    endif()
    if(dynamic_section MATCHES "libstdc\\+\\+")
        message(FATAL_ERROR "${program} needs the C++ runtime library:\n${dynamic_section}")
    endif()
endforeach()
