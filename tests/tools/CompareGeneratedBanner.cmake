# Runs the generator on banner.txt and fails when its output differs from the
# committed ProgramBanner.cpp.
execute_process(
  COMMAND ${GENERATOR} -i ${TEXTS_DIR}/banner.txt -n ProgramBanner -o ${SCRATCH}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "embed_text failed with status ${status}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH} ${TEXTS_DIR}/ProgramBanner.cpp
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "ProgramBanner.cpp is out of date: build the target regenerate_program_texts")
endif()
