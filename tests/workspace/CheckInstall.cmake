# Installs the build BUILD_DIR into the fresh prefix PREFIX and checks that the parameter
# file lies beside the rotamer library and names it by its installed absolute path.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
if(NOT EXISTS "${PREFIX}/bin/bbDepRotLib.bin")
  message(FATAL_ERROR "no rotamer library in ${PREFIX}/bin")
endif()
file(READ "${PREFIX}/bin/Tupex4.ini" text)
string(FIND "${text}" "\nFilePath = ${PREFIX}/bin/bbDepRotLib.bin\n" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the installed Tupex4.ini does not name ${PREFIX}/bin/bbDepRotLib.bin")
endif()
file(REMOVE_RECURSE "${PREFIX}")
