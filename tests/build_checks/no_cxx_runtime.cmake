# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Fails when a program needs the C++ runtime library at run time: its dynamic
# section names libstdc++ (a heap allocation or an exception pulls it in).
#   cmake -DREADELF=readelf "-DPROGRAMS=bin/quiz;bin/sweep1" -P no_cxx_runtime.cmake
include(${CMAKE_CURRENT_LIST_DIR}/program_headers.cmake)
foreach(program IN LISTS PROGRAMS)
    program_headers(${program} dynamic_section ${READELF} -d)
    if(dynamic_section MATCHES "libstdc\\+\\+")
        message(FATAL_ERROR "${program} needs the C++ runtime library:\n${dynamic_section}")
    endif()
endforeach()
