# cmake -DSQLITE3=<sqlite3> -DSOURCE_DIR=<resources/constant> -DOUTPUT=<constant.db> -P make-constant-db.cmake
# Builds the file anew beside the output and moves it in place, so a failed build never leaves
# half a database behind.
set(tmp "${OUTPUT}.tmp")
file(REMOVE "${tmp}")
execute_process(COMMAND "${SQLITE3}" -batch "${tmp}"
                INPUT_FILE "${SOURCE_DIR}/build.sql"
                WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "constant.db: sqlite3 failed (${rc}): ${err}")
endif()
file(RENAME "${tmp}" "${OUTPUT}")
