# SPDX-License-Identifier: MIT
# The flags of everything the shipped programs are built from: no exceptions
# (and no heap, by the code's own rule), so that the programs need no C++
# runtime library when they run; the test programs_need_no_cxx_runtime checks
# it. Tests and tools keep the full library.
function(use_shipped_flags)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE -fno-exceptions)
    endforeach()
endfunction()
