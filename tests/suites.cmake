# Run by ctest as it starts (see torebina_suites in CMakeLists.txt): one entry per GoogleTest
# suite of a program, or per test, as the program itself lists them, so that none is left out.
# Set by the caller: name, program, launcher, environment, labels, plain_suites, per_test, cost.

if(NOT EXISTS "${program}")
  # This build did not make the program (a sanitizer build makes only what it runs); the entry
  # fails should it be selected anyway.
  add_test("${name}_not_built" "${program}")
  set_tests_properties("${name}_not_built" PROPERTIES LABELS "${labels}")
  return()
endif()

execute_process(COMMAND "${program}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 120)
if(NOT status EQUAL 0)
  add_test("${name}_listing" "${program}" --gtest_list_tests)
  set_tests_properties("${name}_listing" PROPERTIES LABELS "${labels}")
  return()
endif()

# A suite starts a line and ends with a dot ("Setups/Recording."); its tests follow, indented,
# a parameterised one with a comment ("Name/0  # GetParam() = 1").
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(per_test)
      continue()
    endif()
    set(filter "${suite}.*")
  elseif(per_test AND suite AND line MATCHES "^  ([A-Za-z0-9_/]+)")
    set(filter "${suite}.${CMAKE_MATCH_1}")
  else()
    continue()
  endif()
  string(REPLACE "/" "_" entry "${name}.${filter}")
  string(REPLACE ".*" "" entry "${entry}")
  add_test("${entry}" ${launcher} "${program}" "--gtest_filter=${filter}")
  # Not IN_LIST: ctest reads this file under the old policies.
  list(FIND plain_suites "${suite}" plain)
  set(entry_labels "${labels}")
  if(plain GREATER -1)
    set(entry_labels "")
  endif()
  set_tests_properties("${entry}" PROPERTIES ENVIRONMENT "${environment}" LABELS "${entry_labels}"
                                             COST "${cost}")
endforeach()
