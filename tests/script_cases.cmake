# Tests driven by a script that lists its own cases, one CTest entry a case:
#   ulv_add_script_cases(NAME prefix RUNNER program SCRIPT script
#                        ARGS arg... [ENGINES engine...] [LABELS label...]
#                        [SKIP_RETURN_CODE code] [WORKING_DIRECTORY folder])
# At configure time "RUNNER SCRIPT --list" prints the cases, one a line: the
# case's name, then any of these marks, separated by blanks:
#   serial          the case runs alone (RUN_SERIAL)
#   not-yet:ENGINE  registered but disabled for that engine (the script says
#                   why); "not-yet" alone disables it everywhere
#   only:ENGINE     registered for that engine only
# Each case is registered as prefix.CASE, or prefix.ENGINE.CASE for every
# engine given, with the command "RUNNER SCRIPT ARGS", in which @CASE@ and
# @ENGINE@ stand for the case and the engine (in LABELS too). Editing the
# script configures again, so its list and the tests never part.
include_guard(GLOBAL)

function(ulv_add_script_cases)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;RUNNER;SCRIPT;SKIP_RETURN_CODE;WORKING_DIRECTORY"
    "ARGS;ENGINES;LABELS")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SCRIPT})
  execute_process(COMMAND ${arg_RUNNER} ${arg_SCRIPT} --list
    OUTPUT_VARIABLE listed RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${arg_SCRIPT} --list failed (${rc}): ${err}")
  endif()
  string(REGEX REPLACE "\n+$" "" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(engines ${arg_ENGINES})
  if(NOT engines)
    set(engines "-")  # one pass, no engine in the name
  endif()
  foreach(engine IN LISTS engines)
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "[^ \t]+" words "${line}")
      list(POP_FRONT words case)
      set(name ${arg_NAME}.${engine}.${case})
      if(engine STREQUAL "-")
        set(name ${arg_NAME}.${case})
      endif()
      set(serial FALSE)
      set(disabled FALSE)
      set(registered TRUE)
      foreach(mark IN LISTS words)
        if(mark STREQUAL "serial")
          set(serial TRUE)
        elseif(mark STREQUAL "not-yet" OR mark STREQUAL "not-yet:${engine}")
          set(disabled TRUE)
        elseif(mark MATCHES "^only:(.*)" AND NOT CMAKE_MATCH_1 STREQUAL engine)
          set(registered FALSE)
        elseif(NOT mark MATCHES "^(not-yet|only):.")
          message(FATAL_ERROR "${arg_SCRIPT} --list: case ${case}: unknown mark ${mark}")
        endif()
      endforeach()
      if(NOT registered)
        continue()
      endif()
      string(REPLACE "@CASE@" "${case}" args "${arg_ARGS}")
      string(REPLACE "@ENGINE@" "${engine}" args "${args}")
      string(REPLACE "@ENGINE@" "${engine}" labels "${arg_LABELS}")
      if(arg_WORKING_DIRECTORY)
        add_test(NAME ${name} COMMAND ${arg_RUNNER} ${arg_SCRIPT} ${args}
                 WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
      else()
        add_test(NAME ${name} COMMAND ${arg_RUNNER} ${arg_SCRIPT} ${args})
      endif()
      set_tests_properties(${name} PROPERTIES LABELS "${labels}")
      if(serial)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
      endif()
      if(disabled)
        set_tests_properties(${name} PROPERTIES DISABLED TRUE)
      endif()
      if(DEFINED arg_SKIP_RETURN_CODE)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${arg_SKIP_RETURN_CODE})
      endif()
    endforeach()
  endforeach()
endfunction()
