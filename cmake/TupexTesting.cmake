# tupex_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest executable per call; every test case becomes a CTest test that
# runs in the test's folder of the build tree, wherever that is, and reaches fixtures,
# the shared data and the build's files by the paths defined here.
# The tests' own code is compiled at -Og: the code under test keeps the build's level,
# while the large tables of cases compile in about half the time they take at -O3 (two
# thirds of -O1's under the sanitizers).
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
