# What keeps the programs small. Their code uses no exceptions and no RTTI,
# so it is built without them, each function and datum in a section of its
# own that the link drops when nothing uses it, and for size. The tests
# keep the compiler's defaults: GoogleTest uses exceptions.
set(TOLVANE_PRODUCT_COMPILE_OPTIONS
    -fno-exceptions -fno-rtti
    # Nothing unwinds the stack, so no unwind tables either.
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    # Both programs have one thread; a guarded static would bring in the
    # threads library.
    -fno-threadsafe-statics
    -ffunction-sections -fdata-sections
    # No build folder in the bytes (__FILE__ and the like): two builds of one
    # commit in two folders give the same programs.
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# Options put after the ones above, to measure what one of them saves
# (tools/size.sh, docs/size.md): "-fexceptions -frtti", "-O2". Empty in
# every real build.
set(TOLVANE_SIZE_TRIAL "" CACHE STRING "Compile options after the products' own, for size trials")
list(APPEND TOLVANE_PRODUCT_COMPILE_OPTIONS ${TOLVANE_SIZE_TRIAL})

# A release is built for size, with one optimisation level on the command
# line: CMake's own Release flags say -O3, which a later -Os would override
# only by its place in the line.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")

# Linked by each program: the unused sections dropped, the release stripped,
# no link time in the PE header (so that a rebuild gives the same bytes), and
# the run-time stand-ins that leave the exception machinery out.
add_library(tolvane_product INTERFACE)
target_sources(tolvane_product INTERFACE ${CMAKE_SOURCE_DIR}/platform/win32/NoExceptions.cpp)
target_link_libraries(tolvane_product INTERFACE tolvane_base)
target_link_options(tolvane_product INTERFACE -Wl,--gc-sections -Wl,--no-insert-timestamp
                    $<$<CONFIG:Release>:-s>)
