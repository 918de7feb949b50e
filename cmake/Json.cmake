# nlohmann-json, header-only, from Debian's nlohmann-json3-dev. The cross
# compiler must not search the rest of /usr/include, so only the library's
# folder is linked into an include folder of the build tree.
set(TOLVANE_JSON_SOURCE "/usr/include/nlohmann" CACHE PATH "nlohmann-json's header folder")
if(NOT EXISTS "${TOLVANE_JSON_SOURCE}/json.hpp")
    message(FATAL_ERROR "nlohmann/json.hpp not found in ${TOLVANE_JSON_SOURCE}: apt-get install nlohmann-json3-dev")
endif()
set(json_include "${CMAKE_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${json_include}")
file(CREATE_LINK "${TOLVANE_JSON_SOURCE}" "${json_include}/nlohmann" SYMBOLIC)
add_library(tolvane_json INTERFACE)
target_include_directories(tolvane_json SYSTEM INTERFACE "${json_include}")
# The library's throws are faults inside the program: with exceptions off
# (the programs are built without them) it reports through base/Fault.h,
# which ends the program with exit code 5 and its message.
target_compile_definitions(tolvane_json INTERFACE JSON_NOEXCEPTION)
target_compile_options(tolvane_json INTERFACE -include ${CMAKE_SOURCE_DIR}/base/JsonThrow.h)
target_link_libraries(tolvane_json INTERFACE tolvane_base)
