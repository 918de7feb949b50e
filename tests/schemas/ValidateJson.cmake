# Runs the console tests keeping each JSON document they print, then
# validates each against its command's schema in docs/schemas.
# -DTESTS=<console tests binary> -DDOCUMENTS=<folder> -DSCHEMAS=<folder> -DVALIDATE=<script>
file(REMOVE_RECURSE ${DOCUMENTS})
file(MAKE_DIRECTORY ${DOCUMENTS})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TOLVANE_JSON_DIR=${DOCUMENTS} ${TESTS}
                        --gtest_brief=1
                RESULT_VARIABLE tests_result OUTPUT_QUIET)
if(NOT tests_result EQUAL 0)
    message(FATAL_ERROR "the console tests failed: ${tests_result}")
endif()
execute_process(COMMAND python3 ${VALIDATE} ${DOCUMENTS} ${SCHEMAS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "a JSON document does not match its schema")
endif()
