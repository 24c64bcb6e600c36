# Installs the build BUILD_DIR into the fresh prefix PREFIX and runs the installed
# program on STRUCTURE from a folder without a parameter file: it must find the
# installed parameter file beside itself, and through it the installed library, which
# the installed parameter file names by its bare file name: the run's folder lacks it,
# so it is taken from beside the parameter file.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(READ "${PREFIX}/bin/Tupex4.ini" text)
string(FIND "${text}" "\nFilePath = bbDepRotLib.bin\n" found)
if(found EQUAL -1 OR NOT EXISTS "${PREFIX}/bin/bbDepRotLib.bin")
  message(FATAL_ERROR "the installed Tupex4.ini does not name the library installed beside it")
endif()
file(MAKE_DIRECTORY "${PREFIX}/run")
execute_process(COMMAND "${PREFIX}/bin/Tupex4" -i "${STRUCTURE}" -o model.pdb
                WORKING_DIRECTORY "${PREFIX}/run" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed Tupex4 ended with ${status}:\n${output}")
endif()
string(FIND "${output}" "\nUsing parameters from ${PREFIX}/bin/Tupex4.ini\n" found)
string(FIND "${output}" "\nUsing rotamer library: ${PREFIX}/bin/bbDepRotLib.bin\n" library)
if(found EQUAL -1 OR library EQUAL -1 OR NOT EXISTS "${PREFIX}/run/model.pdb")
  message(FATAL_ERROR "the installed Tupex4 did not use its own parameter file and library or wrote no model:\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
