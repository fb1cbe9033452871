# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Draws the menu's PNG icons from desktop/icon.svg into ICON_DIR, at the sizes of the
# icon theme's usual folders and named after them (16x16.png, ...): `make icons`
# into desktop/icons/, which the package installs, and `make check-desktop` into
# the release build, to compare with those.
# Usage: cmake -DICON_DIR=DIR -P cmake/desktop_icons.cmake
include(${CMAKE_CURRENT_LIST_DIR}/icon.cmake)
file(MAKE_DIRECTORY ${ICON_DIR})
foreach(size 16 22 24 32 48 64 128 256)
    icon_render_command(render ${CMAKE_CURRENT_LIST_DIR}/../desktop/icon.svg ${ICON_DIR}/${size}x${size}.png ${size} ${size})
    execute_process(COMMAND ${render} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
