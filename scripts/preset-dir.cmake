# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Prints the build folder of the configure preset PRESET as CMakePresets.json names it,
# relative to the source folder, so that the Makefile and the scripts name no folder of
# their own; without PRESET, every preset's, one a line.
# Usage: cmake [-DPRESET=NAME] -P scripts/preset-dir.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
set(found "")
foreach(index RANGE ${last})
    string(JSON name GET "${presets}" configurePresets ${index} name)
    string(JSON dir ERROR_VARIABLE no_dir GET "${presets}" configurePresets ${index} binaryDir)
    if(NOT no_dir AND (NOT PRESET OR name STREQUAL PRESET))
        string(REPLACE "\${sourceDir}/" "" dir "${dir}")
        list(APPEND found "${dir}")
    endif()
endforeach()
if(NOT found)
    message(FATAL_ERROR "CMakePresets.json has no configure preset ${PRESET} with a binaryDir")
endif()
list(REMOVE_DUPLICATES found)
list(JOIN found "\n" lines)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
