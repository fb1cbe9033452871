# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# SOURCE_DATE_EPOCH: the time that built files carry, so that every clone of a commit
# builds the same bytes. Taken from the environment when set there, else the last
# commit's time; a source tree without git history (a release tarball) takes the
# release's day (TUPERALOMINA_RELEASE_DAY, CMakeLists.txt), which the changelog's latest
# entry is dated with, as Debian's own packaging tools take that entry's date.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_result ERROR_QUIET)
    if(NOT git_result EQUAL 0 OR SOURCE_DATE_EPOCH STREQUAL "")
        execute_process(COMMAND date -u -d "${TUPERALOMINA_RELEASE_DAY}" +%s
            OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()
