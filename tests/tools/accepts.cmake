# The generator must accept SCORE and write the module.
execute_process(COMMAND ${GEN} --out ${WORK} --score ${SCORE} --font ${FONT}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
set(written FALSE)
if(EXISTS ${WORK}/tehas2.mod)
  set(written TRUE)
endif()
file(REMOVE_RECURSE ${WORK})
if(NOT rc EQUAL 0 OR NOT written)
  message(FATAL_ERROR "the generator rejected ${SCORE}: ${err}")
endif()
