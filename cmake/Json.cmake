# nlohmann-json, header-only, from Debian's nlohmann-json3-dev. The win32
# flavour cannot search /usr/include (glibc's headers would shadow mingw's),
# so only the library's own folder is linked into the build tree.
find_path(TOLVANE_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT TOLVANE_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found: apt-get install nlohmann-json3-dev")
endif()
set(TOLVANE_JSON_DIR "${CMAKE_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${TOLVANE_JSON_DIR}")
file(CREATE_LINK "${TOLVANE_JSON_INCLUDE}/nlohmann" "${TOLVANE_JSON_DIR}/nlohmann" SYMBOLIC)
add_library(tolvane_json INTERFACE)
target_include_directories(tolvane_json SYSTEM INTERFACE "${TOLVANE_JSON_DIR}")
# The release build has no exceptions: the library reports by aborting.
target_compile_definitions(tolvane_json INTERFACE JSON_NOEXCEPTION)
