# The programming interface for outside programs, as an installed package: one static
# library holding every subsystem a workspace needs, the header TupexEx.h with the headers
# it includes under <prefix>/include/Tupex4, the CMake package files with their version,
# so that a client writes find_package(Tupex4 4.0) and links to Tupex4::Tupex4, and a
# pkg-config file, tupex4.pc, for builds without CMake. All of it forms the install
# component Interface, with the parameter file and the rotamer library (data/).
set(TUPEX_INTERFACE_SUBSYSTEMS orv optimizer chemistry collision sidechains crystal workspace)
foreach(sub IN LISTS TUPEX_INTERFACE_SUBSYSTEMS)
  if(NOT TARGET ${sub})
    message(STATUS "The interface library is not built: the subsystem ${sub} is missing")
    return()
  endif()
endforeach()

# The library is made of the subsystems' own object files, compiled once for the programs,
# the tests and the library alike: position-independent, so that a client can also put the
# library into a shared object, and with hidden symbols, so that linked into a shared
# object the library stays private to it (two plugins that each link it keep a copy of the
# library each, with its own state, however they are loaded, and either can be unloaded).
# Hidden symbols cost the programs nothing: they are never looked up at run time.
# The standard library's template statics keep their default visibility, and GCC would
# make them unique symbols (one copy per process), which keep the loader from ever
# unloading a shared object that holds them: they are compiled as plain weak symbols.
set(TUPEX_INTERFACE_OBJECTS)
foreach(sub IN LISTS TUPEX_INTERFACE_SUBSYSTEMS)
  set_target_properties(${sub} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${sub} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  list(APPEND TUPEX_INTERFACE_OBJECTS $<TARGET_OBJECTS:${sub}>)
endforeach()
add_library(tupex4_interface STATIC ${TUPEX_INTERFACE_OBJECTS})
set_target_properties(tupex4_interface PROPERTIES
  OUTPUT_NAME tupex4
  EXPORT_NAME Tupex4
  LINKER_LANGUAGE CXX)
target_include_directories(tupex4_interface INTERFACE $<INSTALL_INTERFACE:include/Tupex4>)
target_compile_features(tupex4_interface INTERFACE cxx_std_20)
target_link_libraries(tupex4_interface PUBLIC Threads::Threads)

# TupexEx.h and every header it includes, directly or through another one.
set(TUPEX_INTERFACE_HEADERS
  ${CMAKE_SOURCE_DIR}/source/workspace/TupexEx.h
  ${CMAKE_SOURCE_DIR}/source/workspace/SubrotamerDerivation.h
  ${CMAKE_SOURCE_DIR}/source/chemistry/aaResType.h
  ${CMAKE_SOURCE_DIR}/source/chemistry/AtomID.h
  ${CMAKE_SOURCE_DIR}/source/orv/Serialization.h
  ${CMAKE_SOURCE_DIR}/source/orv/CmnDef.h
  ${CMAKE_SOURCE_DIR}/source/orv/TextStream.h)

include(CMakePackageConfigHelpers)
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/Tupex4ConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
configure_file(${CMAKE_SOURCE_DIR}/cmake/tupex4.pc.in "${CMAKE_CURRENT_BINARY_DIR}/tupex4.pc" @ONLY)

install(TARGETS tupex4_interface EXPORT Tupex4Targets ARCHIVE DESTINATION lib COMPONENT Interface)
install(FILES ${TUPEX_INTERFACE_HEADERS} DESTINATION include/Tupex4 COMPONENT Interface)
install(EXPORT Tupex4Targets NAMESPACE Tupex4:: DESTINATION lib/cmake/Tupex4 COMPONENT Interface)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/Tupex4Config.cmake "${CMAKE_CURRENT_BINARY_DIR}/Tupex4ConfigVersion.cmake"
        DESTINATION lib/cmake/Tupex4 COMPONENT Interface)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/tupex4.pc" DESTINATION lib/pkgconfig COMPONENT Interface)
