# The Tupex4 programming interface: the imported target Tupex4::Tupex4 is the static
# library of the packing workspace with every subsystem it stands on; it carries the
# folder of TupexEx.h, the C++ standard it needs and its thread dependency.
include(CMakeFindDependencyMacro)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/Tupex4Targets.cmake")
