# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# SOURCE_DATE_EPOCH: the time that built files carry, so that every clone of a commit
# builds the same bytes. Taken from the environment when set there, else the last
# commit's time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
