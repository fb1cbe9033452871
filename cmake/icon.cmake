# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# How a PNG icon is drawn from desktop/icon.svg, by librsvg: for the site's icons
# (web/CMakeLists.txt) and the menu's (cmake/desktop_icons.cmake).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# Sets out_var to the command that draws svg into png, a square of page_px with the
# drawing, drawing_px square, in its middle; on the colour given after them, else on
# nothing (transparent).
function(icon_render_command out_var svg png page_px drawing_px)
    math(EXPR margin_px "(${page_px} - ${drawing_px}) / 2")
    set(background)
    if(ARGC GREATER 5)
        set(background --background-color ${ARGV5})
    endif()
    set(${out_var} ${RSVG_CONVERT} --width ${drawing_px} --height ${drawing_px} --page-width ${page_px}
        --page-height ${page_px} --left ${margin_px} --top ${margin_px} ${background} --output ${png} ${svg}
        PARENT_SCOPE)
endfunction()
