# Runs xmlc on a broken description: it must fail with status 1, report "INPUT:LINE: error: "
# (followed by text matching MESSAGE when given) and write no output.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${TOOL} ${INPUT} ${OUTPUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc STREQUAL "1")
  message(FATAL_ERROR "xmlc did not refuse the description with status 1 (${rc}): ${err}")
endif()
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" _input "${INPUT}")
if(NOT err MATCHES "^${_input}:${LINE}: error: ${MESSAGE}")
  message(FATAL_ERROR "xmlc did not name ${INPUT}, line ${LINE}: ${MESSAGE}\n${err}")
endif()
if(EXISTS ${OUTPUT})
  message(FATAL_ERROR "xmlc wrote output for a broken description")
endif()
