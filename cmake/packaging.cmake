# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Installation (the programs, their manual pages, the quiz's menu entry, metainfo and
# icons) and the Debian package. What each program is installed as, its manual page
# and its part of the package's description come from its add_program() (cmake/programs.cmake).

# Games go to <prefix>/games, where Debian and the FHS keep them; GNUInstallDirs
# has no directory for games. Its MANDIR gives the section 6 pages their place.
set(games_install_dir games)

set(installed_programs)
foreach(program IN LISTS TUPERALOMINA_PROGRAMS)
    get_target_property(installed_name ${program} TUPERALOMINA_INSTALLED_NAME)
    install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${games_install_dir} RENAME ${installed_name})
    list(APPEND installed_programs ${installed_name})
endforeach()

# install(PROGRAMS), which renames the quiz, never strips; so `cmake --install --strip`
# and CPack strip the installed programs here, as Debian's dh_strip does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program ${installed_programs})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${games_install_dir}/\${program}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

# The release's version is project(VERSION) and its day TUPERALOMINA_RELEASE_DAY
# (CMakeLists.txt), which the metainfo's release entry and the changelog's carry; the
# manual pages' date is the files' date, the last commit's (SOURCE_DATE_EPOCH), as UTC.
include(${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC)

# Installs docs/<source_file>, its version and date filled in, as <installed_name>(6),
# compressed as Debian installs manual pages; man reads it either way.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(install_man_page source_file installed_name)
    set(page ${CMAKE_BINARY_DIR}/man/${source_file})
    configure_file(${PROJECT_SOURCE_DIR}/docs/${source_file} ${page} @ONLY)
    set(compressed_page ${CMAKE_BINARY_DIR}/man/${installed_name}.6.gz)
    add_custom_command(OUTPUT ${compressed_page}
        COMMAND ${GZIP_PROGRAM} -9 -n -c ${page} > ${compressed_page}
        DEPENDS ${page})
    add_custom_target(man_page_${installed_name} ALL DEPENDS ${compressed_page})
    install(FILES ${compressed_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endfunction()

# A page named after its program is installed under the program's installed name; a page that
# serves several (the sweeps') under its own, and `man sweep1` finds it through a link, as
# Debian links pages.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
set(shared_man_pages)
foreach(program IN LISTS TUPERALOMINA_PROGRAMS)
    get_target_property(installed_name ${program} TUPERALOMINA_INSTALLED_NAME)
    get_target_property(man_page ${program} TUPERALOMINA_MAN_PAGE)
    get_filename_component(page_name ${man_page} NAME_WE)
    if(page_name STREQUAL program)
        install_man_page(${man_page} ${installed_name})
        continue()
    endif()
    if(NOT man_page IN_LIST shared_man_pages)
        install_man_page(${man_page} ${page_name})
        list(APPEND shared_man_pages ${man_page})
    endif()
    file(CREATE_LINK ${page_name}.6.gz ${CMAKE_BINARY_DIR}/man/${installed_name}.6.gz SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/man/${installed_name}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()

# The quiz in the desktop's applications menu: its entry (it runs in a terminal),
# its AppStream metainfo for software centres, and its icon in the hicolor theme,
# as SVG and as the PNGs of desktop/icons/ (rendered by `make icons`).
set(desktop_id example.tuperalomina.tuperalomina)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${desktop_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/desktop/${desktop_id}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/desktop/${desktop_id}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${desktop_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/icon.svg DESTINATION ${icon_theme_dir}/scalable/apps RENAME ${desktop_id}.svg)
file(GLOB png_icons ${PROJECT_SOURCE_DIR}/desktop/icons/*.png)
foreach(png_icon ${png_icons})
    get_filename_component(icon_size ${png_icon} NAME_WE)
    install(FILES ${png_icon} DESTINATION ${icon_theme_dir}/${icon_size}/apps RENAME ${desktop_id}.png)
endforeach()

# The package's maintainer, who signs the changelog too: the project itself. It has no
# address of its own, so the address is at tuperalomina.example, a domain reserved for
# examples (RFC 2606) that reaches nobody; the copyright file says so as well.
set(package_maintainer "TUPERALOMINA developers <developers@tuperalomina.example>")

# The licence and the release history, in Debian's formats (machine-readable
# copyright, changelog compressed as Debian installs it); sources in cmake/debian/.
# The changelog's latest entry is written from the release line (CMakeLists.txt): its
# version, and its day as Debian dates an entry (RFC 2822, at midnight UTC).
execute_process(COMMAND date -u -R -d "${TUPERALOMINA_RELEASE_DAY}"
    OUTPUT_VARIABLE release_day_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(changelog ${CMAKE_BINARY_DIR}/changelog)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${changelog} @ONLY)
set(compressed_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${compressed_changelog}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${changelog} > ${compressed_changelog}
    DEPENDS ${changelog})
add_custom_target(compressed_changelog ALL DEPENDS ${compressed_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${compressed_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# CPack's DEB generator dates the package's files and members by SOURCE_DATE_EPOCH in
# its own environment: cpack reads the one configured here from this file first.
set(cpack_environment ${CMAKE_BINARY_DIR}/cpack_environment.cmake)
file(WRITE ${cpack_environment} "set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})\n")
set(CPACK_PROJECT_CONFIG_FILE ${cpack_environment})

# The description: a paragraph for each purpose the programs' add_program() gives, in their
# order; the first is what TUPERALOMINA is, each other names its programs as a sentence does
# ("a, b and c"). Wrapped at 76 columns, as Debian's control fields are read in 80. A purpose's
# semicolons are held as <semicolon> meanwhile, since CMake's lists are split at them.
set(purposes)
foreach(program IN LISTS TUPERALOMINA_PROGRAMS)
    get_target_property(purpose ${program} TUPERALOMINA_PURPOSE)
    string(REPLACE ";" "<semicolon>" purpose "${purpose}")
    string(REGEX REPLACE "[ \n]+" " " purpose "${purpose}")
    string(SHA1 purpose_key "${purpose}")
    if(NOT DEFINED purpose_${purpose_key})
        list(APPEND purposes ${purpose_key})
        set(purpose_${purpose_key} "${purpose}")
    endif()
    list(APPEND programs_of_${purpose_key} ${program})
endforeach()
function(wrap_text text width out)
    string(REPLACE " " ";" words "${text}")
    set(wrapped "")
    set(line "")
    foreach(word IN LISTS words)
        string(REPLACE "<semicolon>" ";" candidate "${line} ${word}")
        string(LENGTH "${candidate}" length)
        if(line STREQUAL "")
            set(line ${word})
        elseif(length GREATER width)
            string(APPEND wrapped "${line}\n")
            set(line ${word})
        else()
            string(APPEND line " ${word}")
        endif()
    endforeach()
    set(${out} "${wrapped}${line}" PARENT_SCOPE)
endfunction()
set(description_paragraphs)
foreach(purpose_key IN LISTS purposes)
    set(programs ${programs_of_${purpose_key}})
    if(NOT description_paragraphs)
        set(paragraph "TUPERALOMINA is ${purpose_${purpose_key}}")
    else()
        list(POP_BACK programs last_program)
        list(JOIN programs ", " programs_text)
        if(programs_text STREQUAL "")
            set(programs_text ${last_program})
        else()
            string(APPEND programs_text " and ${last_program}")
        endif()
        set(paragraph "The package also holds ${programs_text}, which ${purpose_${purpose_key}}.")
    endif()
    wrap_text("${paragraph}" 76 paragraph)
    list(APPEND description_paragraphs "${paragraph}")
endforeach()
list(JOIN description_paragraphs "\n\n" package_description)
string(REPLACE "<semicolon>" ";" package_description "${package_description}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tuperalomina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finnish text-mode athletics quiz and three short sound effects")
set(CPACK_PACKAGE_DESCRIPTION "${package_description}")
set(CPACK_PACKAGE_CONTACT "${package_maintainer}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps writes the dependencies on the libraries the programs link:
# libasound2 (the sweeps' sound) and the C library, libc6; they need no C++ runtime.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships its programs stripped: through the install code above.
set(CPACK_STRIP_FILES ON)
include(CPack)
