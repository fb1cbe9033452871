# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Fails when a Windows program needs a DLL that Windows does not bring itself
# (libstdc++-6.dll, libwinpthread-1.dll, ... when it is not linked statically):
# its import table, as objdump -p lists it, names only KERNEL32, msvcrt and WINMM.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump "-DPROGRAMS=bin/quiz.exe;bin/sweep1.exe" -P windows_imports.cmake
cmake_minimum_required(VERSION 3.25)
set(windows_own_dlls kernel32.dll msvcrt.dll winmm.dll)
include(${CMAKE_CURRENT_LIST_DIR}/program_headers.cmake)
foreach(program IN LISTS PROGRAMS)
    program_headers(${program} headers ${OBJDUMP} -p)
    string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${headers}")
    if(NOT import_lines)
        message(FATAL_ERROR "objdump -p ${program} lists no DLL: a program needs KERNEL32.dll at least")
    endif()
    foreach(line IN LISTS import_lines)
        string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
        string(TOLOWER "${dll}" dll_lower)
        if(NOT dll_lower IN_LIST windows_own_dlls)
            message(FATAL_ERROR "${program} needs ${dll}, which Windows does not have:\n${import_lines}")
        endif()
    endforeach()
endforeach()
