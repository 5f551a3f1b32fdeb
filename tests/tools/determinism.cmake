# Runs the generator twice into two fresh folders and compares every file.
set(files tehas2.mod dd.raw na_eka.raw na_toka.raw onnettomuus.raw paa.raw siunaus.raw
    ukko.raw ratas.raw kooste.raw ulvenrak.raw)
file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  execute_process(COMMAND ${GEN} --out ${WORK}/${run} --score ${SCORE} --font ${FONT}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator run ${run} failed: ${rc}")
  endif()
endforeach()
foreach(f ${files})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${f} ${WORK}/b/${f}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${f} differs between two runs")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
