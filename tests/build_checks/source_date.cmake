# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# SOURCE_DATE_EPOCH set in the environment dates the manual pages and the metainfo,
# over the last commit's date: configures SOURCE_DIR without the tests in BUILD_DIR
# with an epoch no commit of ours has, and reads the dates back.
# Usage: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P source_date.cmake
set(epoch 1234567890)
set(expected_date 2009-02-13)
file(REMOVE_RECURSE ${BUILD_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
        ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DBUILD_TESTING=OFF
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring failed:\n${output}")
endif()

file(GLOB pages ${BUILD_DIR}/man/*.6)
file(GLOB metainfo ${BUILD_DIR}/desktop/*.metainfo.xml)
if(NOT pages OR NOT metainfo)
    message(FATAL_ERROR "no manual page or metainfo in ${BUILD_DIR}")
endif()
# Each file's line that `line_regex` finds must match `date_regex`.
function(expect_dated files line_regex date_regex)
    foreach(file IN LISTS files)
        file(STRINGS ${file} line REGEX "${line_regex}")
        if(NOT line MATCHES "${date_regex}")
            message(FATAL_ERROR "${file} is not dated ${expected_date}, SOURCE_DATE_EPOCH=${epoch}: ${line}")
        endif()
    endforeach()
endfunction()
expect_dated("${pages}" "^\\.TH " "^\\.TH [A-Z0-9]+ 6 ${expected_date} ")
expect_dated("${metainfo}" "<release " "date=\"${expected_date}\"")
