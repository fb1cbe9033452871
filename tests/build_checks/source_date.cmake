# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# SOURCE_DATE_EPOCH set in the environment dates the manual pages, over the last
# commit's date, and leaves the metainfo's release and the changelog's latest entry
# at the release's day (RELEASE_DAY, as CMakeLists.txt gives it): configures SOURCE_DIR
# without the tests in BUILD_DIR with an epoch no commit of ours has, and reads the dates back.
# Usage: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DRELEASE_DAY=YYYY-MM-DD -P source_date.cmake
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
if(NOT pages OR NOT metainfo OR NOT EXISTS ${BUILD_DIR}/changelog)
    message(FATAL_ERROR "no manual page, metainfo or changelog in ${BUILD_DIR}")
endif()
# Each file's line that `line_regex` finds must match `date_regex`, the date `date`.
function(expect_dated files line_regex date_regex date)
    foreach(file IN LISTS files)
        file(STRINGS ${file} line REGEX "${line_regex}")
        if(NOT line MATCHES "${date_regex}")
            message(FATAL_ERROR "${file} is not dated ${date}, SOURCE_DATE_EPOCH=${epoch}: ${line}")
        endif()
    endforeach()
endfunction()
expect_dated("${pages}" "^\\.TH " "^\\.TH [A-Z0-9]+ 6 ${expected_date} " ${expected_date})
expect_dated("${metainfo}" "<release " "date=\"${RELEASE_DAY}\"" ${RELEASE_DAY})
execute_process(COMMAND date -u -R -d ${RELEASE_DAY} OUTPUT_VARIABLE release_day_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "+" "\\+" release_day_pattern "${release_day_rfc2822}")
expect_dated(${BUILD_DIR}/changelog "^ -- " ">  ${release_day_pattern}$" ${RELEASE_DAY})
