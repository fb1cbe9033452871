# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The Windows programs under test were built with the flags the toolchain file
# gives today: a folder's cache keeps the flags of its first configure, so a
# change to cmake/mingw-w64-x86_64.cmake shows only in a fresh folder. The
# windows preset is configured afresh in FRESH_DIR and its flags compared with
# those of BUILT_DIR's cache; the programs must be linked statically.
# Run with -DSOURCE_DIR=... -DFRESH_DIR=... -DBUILT_DIR=...
file(REMOVE_RECURSE ${FRESH_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --preset windows -B ${FRESH_DIR} WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the windows preset does not configure in ${FRESH_DIR}")
endif()
foreach(variable CMAKE_EXE_LINKER_FLAGS CMAKE_CXX_FLAGS)
    load_cache(${FRESH_DIR} READ_WITH_PREFIX fresh_ ${variable})
    load_cache(${BUILT_DIR} READ_WITH_PREFIX built_ ${variable})
    # Each folder's flags name the folder itself.
    string(REPLACE "${FRESH_DIR}" "FOLDER" fresh_flags "${fresh_${variable}}")
    string(REPLACE "${BUILT_DIR}" "FOLDER" built_flags "${built_${variable}}")
    if(NOT fresh_flags STREQUAL built_flags)
        message(FATAL_ERROR "${variable}: the toolchain gives \"${fresh_flags}\", ${BUILT_DIR} was built with \"${built_flags}\"")
    endif()
endforeach()
if(NOT " ${fresh_CMAKE_EXE_LINKER_FLAGS} " MATCHES " -static ")
    message(FATAL_ERROR "the toolchain links without -static: \"${fresh_CMAKE_EXE_LINKER_FLAGS}\"")
endif()
file(REMOVE_RECURSE ${FRESH_DIR})
