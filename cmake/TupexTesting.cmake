# tupex_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest executable per call; every test case becomes a CTest test that
# runs in the test's folder of the build tree, wherever that is, and reaches fixtures,
# the shared data and the build's files by the paths defined here.
# The tests' own code is compiled at -Og: the large tables of cases compile in about half
# the time they take at -O3 (two thirds of -O1's under the sanitizers). The library's
# objects keep the build's level, but its header code (templates, inline functions) that a
# test instantiates is compiled into the test at -Og, and the linker keeps the test's copy
# of an instance the library's objects hold too; the programs and the benchmarks run that
# code at the build's level.
function(tupex_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_compile_options(${T_NAME} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    TUPEX_SHARED_DIR="${TUPEX_SHARED_DIR}"
    TUPEX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    TUPEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
