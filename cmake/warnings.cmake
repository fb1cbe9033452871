# The warnings both projects compile with. They are errors by default, and so in CI,
# through CMake's own switch: a newer compiler's new warnings can be let through
# without editing the build, with `cmake --compile-no-warning-as-error` for one
# run, or -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF kept in the build's cache.
set(CMAKE_COMPILE_WARNING_AS_ERROR ON CACHE BOOL "Treat compiler warnings as errors")
add_compile_options(-Wall -Wextra -Wpedantic)
