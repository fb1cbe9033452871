# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The shipped programs: each is made by add_program() in its own folder, which
# names it once, there, with what the build needs of it, and appends it to the
# global property TUPERALOMINA_PROGRAMS; CMakeLists.txt reads that list after the
# folders (see there), and everything else that lists the programs takes it from there.
#
#   add_program(NAME
#       SOURCES file...
#       MAN_PAGE file          its manual page in docs/; one named after the program is
#                              installed under the program's installed name, one shared
#                              by several under its own, with a link for each program
#       PURPOSE text           what it is for, in the package's description; programs of
#                              one purpose are named together there
#       [INSTALLED_NAME name]  the name it is installed as (NAME unless given)
#       [LINK_TEXT html]       its link on the page (NAME unless given))
#
# Each fact is a property of the program's target, TUPERALOMINA_<fact>.
function(add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 program "" "MAN_PAGE;PURPOSE;INSTALLED_NAME;LINK_TEXT" "SOURCES")
    if(NOT program_SOURCES OR NOT program_MAN_PAGE OR NOT program_PURPOSE OR program_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "add_program(${name}): SOURCES, MAN_PAGE and PURPOSE are needed, and nothing else but "
            "INSTALLED_NAME and LINK_TEXT is taken (${program_UNPARSED_ARGUMENTS})")
    endif()
    if(NOT DEFINED program_INSTALLED_NAME)
        set(program_INSTALLED_NAME ${name})
    endif()
    if(NOT DEFINED program_LINK_TEXT)
        set(program_LINK_TEXT ${name})
    endif()
    add_executable(${name} ${program_SOURCES})
    set_target_properties(${name} PROPERTIES
        TUPERALOMINA_INSTALLED_NAME ${program_INSTALLED_NAME}
        TUPERALOMINA_MAN_PAGE ${program_MAN_PAGE}
        TUPERALOMINA_PURPOSE "${program_PURPOSE}"
        TUPERALOMINA_LINK_TEXT "${program_LINK_TEXT}")
    use_shipped_flags(${name})
    minify_web_glue(${name})
    set_property(GLOBAL APPEND PROPERTY TUPERALOMINA_PROGRAMS ${name})
endfunction()
