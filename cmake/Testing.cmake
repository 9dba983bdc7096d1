# Unit tests (GoogleTest) and end-to-end tests (python3 scripts that run the built programs).
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(LUMRA_TEST_ENV
  "LUMRA_BIN=${CMAKE_BINARY_DIR}/bin"
  "LUMRA_SOURCE=${CMAKE_SOURCE_DIR}"
  "LUMRA_SANITIZE=$<BOOL:${LUMRA_SANITIZE}>"
  "PYTHONDONTWRITEBYTECODE=1"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98")

# lumra_add_gtest(NAME SOURCES src... [LIBS lib...])
function(lumra_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "${LUMRA_TEST_ENV}")
endfunction()

# lumra_add_e2e(NAME SCRIPT script.py [DEPENDS target...])
# Runs a python3 unittest script; it finds the programs through LUMRA_BIN.
function(lumra_add_e2e name)
  cmake_parse_arguments(ARG "" "SCRIPT" "DEPENDS" ${ARGN})
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT} -v
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${LUMRA_TEST_ENV};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/lib"
    TIMEOUT 900)
endfunction()
