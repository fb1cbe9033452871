# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The Windows build's download: tuperalomina-VERSION-windows-x86_64.zip with
# the programs (TUPERALOMINA_PROGRAMS, stripped when linked), the licence and
# a short text for Windows users, in one folder; the texts with CRLF line ends.
# Reproducible: Info-ZIP's zip without the extra fields (-X: no access and change
# times, no owner), the entries in a fixed order (the programs' own), dated
# SOURCE_DATE_EPOCH in UTC, with fixed permissions, no build path.
find_program(ZIP_PROGRAM zip REQUIRED)

include(${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)

set(zip_folder tuperalomina-${PROJECT_VERSION}-windows-x86_64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_file ${CMAKE_BINARY_DIR}/${zip_folder}.zip)
# Windows' own line ends: Notepad before Windows 10 1809 shows LF-only text as one line.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

set(stage_commands)
set(zip_entries)
foreach(program IN LISTS TUPERALOMINA_PROGRAMS)
    list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${zip_stage}/${zip_folder}/${program}.exe)
    list(APPEND zip_entries ${zip_folder}/${program}.exe)
endforeach()
list(APPEND zip_entries ${zip_folder}/LICENSE.txt ${zip_folder}/README.txt)

add_custom_command(OUTPUT ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_stage} ${zip_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_stage}/${zip_folder}
    ${stage_commands}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/LICENSE.txt ${zip_stage}/${zip_folder}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/README.txt ${zip_stage}/${zip_folder}/README.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage} chmod 0644 ${zip_entries}
    COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage} touch -d @${SOURCE_DATE_EPOCH} ${zip_entries}
    # The zip's DOS times are local times: UTC, wherever it is built.
    COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage} ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -q ${zip_file} ${zip_entries}
    DEPENDS ${TUPERALOMINA_PROGRAMS} ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/README.txt
    VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${zip_file})
