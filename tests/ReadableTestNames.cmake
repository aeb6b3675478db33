# cmake -Dprograms="a|b|..." -P ReadableTestNames.cmake
# Fails when a test program lists a parameterised case by the bytes of its parameter
# ("GetParam() = 72-byte object <A2-41 ...>") instead of a printed value.
string(REPLACE "|" ";" programs "${programs}")
set(unreadable "")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${program} --gtest_list_tests OUTPUT_VARIABLE listing
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${result})")
  endif()
  string(REGEX MATCHALL "[^\n]*-byte object <[^\n]*" lines "${listing}")
  foreach(line IN LISTS lines)
    get_filename_component(name ${program} NAME)
    string(APPEND unreadable "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(unreadable)
  message(FATAL_ERROR "Parameters listed by their bytes (give the type a PrintTo):\n${unreadable}")
endif()
