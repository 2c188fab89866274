# The rules' numbers (rules.json) and the table of shell behaviours (shell_behaviours.json), each
# one file that the C++, browser and Python suites all read: for C++ the build writes them out as
# headers (json_to_cpp.py). skyhop_use_rules(target) gives a target rules.h;
# skyhop_use_behaviour_table(target) gives it the table's rows and its test forms as well.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(SKYHOP_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SKYHOP_RULES_JSON ${CMAKE_CURRENT_LIST_DIR}/rules.json)
set(SKYHOP_BEHAVIOURS_JSON ${CMAKE_CURRENT_LIST_DIR}/shell_behaviours.json)
set(SKYHOP_TEST_GENERATED_DIR ${CMAKE_BINARY_DIR}/tests/generated)

add_custom_command(
  OUTPUT ${SKYHOP_TEST_GENERATED_DIR}/rules.h
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/json_to_cpp.py --constants
          --namespace rules ${SKYHOP_RULES_JSON} ${SKYHOP_TEST_GENERATED_DIR}/rules.h
  DEPENDS ${SKYHOP_RULES_JSON} ${CMAKE_CURRENT_LIST_DIR}/json_to_cpp.py
  VERBATIM)
add_custom_command(
  OUTPUT ${SKYHOP_TEST_GENERATED_DIR}/shell_behaviours_rows.h
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/json_to_cpp.py --rows
          --namespace behaviours ${SKYHOP_BEHAVIOURS_JSON}
          ${SKYHOP_TEST_GENERATED_DIR}/shell_behaviours_rows.h
  DEPENDS ${SKYHOP_BEHAVIOURS_JSON} ${CMAKE_CURRENT_LIST_DIR}/json_to_cpp.py
  VERBATIM)
add_custom_target(skyhop_test_headers
  DEPENDS ${SKYHOP_TEST_GENERATED_DIR}/rules.h ${SKYHOP_TEST_GENERATED_DIR}/shell_behaviours_rows.h)
file(MAKE_DIRECTORY ${SKYHOP_TEST_GENERATED_DIR})

function(skyhop_use_rules target)
  add_dependencies(${target} skyhop_test_headers)
  target_include_directories(${target} PRIVATE ${SKYHOP_TEST_GENERATED_DIR})
endfunction()

function(skyhop_use_behaviour_table target)
  skyhop_use_rules(${target})
  target_include_directories(${target} PRIVATE ${SKYHOP_TEST_SUPPORT_DIR})
  target_sources(${target} PRIVATE ${SKYHOP_TEST_SUPPORT_DIR}/table_forms.cpp)
endfunction()
