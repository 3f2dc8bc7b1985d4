# Which module API the application links: the simulated modules of sim/
# (the default, so the project builds and runs without hardware) or the
# maker's libraries libm730api, libn730api and libp730api.
#
# Sets:
#   M730_MODULE_API_INCLUDES  the #include lines of the module API headers,
#                             for the one header of ours that gives them out
#   M730_SIM_CONTROL_API      whether the module API linked offers the
#                             simulated modules' control API (m730sim.h),
#                             which tests and benchmarks drive them through
#   M730_STANDIN_LOADER_DIR   where the stand-in firmware loader is built
# and, with "maker", the imported target M730::ModuleApi (with "sim" it is
# an alias of the stand-in library, made in sim/m730api).

set(M730_MODULE_API sim CACHE STRING "Module API to link: sim (simulated modules) or maker (the maker's libraries)")
set_property(CACHE M730_MODULE_API PROPERTY STRINGS sim maker)

set(M730_MAKER_LIBRARIES m730api n730api p730api)
set(M730_SIM_CONTROL_HEADER ${CMAKE_SOURCE_DIR}/sim/m730api/control/m730sim.h)

if(M730_MODULE_API STREQUAL "sim")
  set(M730_MODULE_API_INCLUDES "#include \"m730api.h\"")
  set(M730_SIM_CONTROL_API ON)
  # Beside the application, which finds it on PATH like the real one.
  set(M730_STANDIN_LOADER_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  return()
elseif(NOT M730_MODULE_API STREQUAL "maker")
  message(FATAL_ERROR "M730_MODULE_API is \"${M730_MODULE_API}\"; use sim or maker.")
endif()

set(M730_MAKER_LIB_DIR "" CACHE PATH "Directory of the maker's module API libraries (libm730api, libn730api, libp730api)")
set(M730_MAKER_INCLUDE_DIR "" CACHE PATH "Directory of the maker's module API headers")
set(M730_MAKER_HEADERS "m730api.h" CACHE STRING "The maker's module API headers, relative to M730_MAKER_INCLUDE_DIR, in include order")

# Everything missing is named at once, with where it was looked for.
set(missing)
if(M730_MAKER_LIB_DIR STREQUAL "")
  list(APPEND missing "the libraries' directory: set M730_MAKER_LIB_DIR")
else()
  set(M730_MAKER_LIBRARY_FILES)
  foreach(name IN LISTS M730_MAKER_LIBRARIES)
    # Searched afresh on every configure, so a changed directory is honoured.
    unset(M730_MAKER_LIB_${name} CACHE)
    find_library(M730_MAKER_LIB_${name} NAMES ${name} PATHS ${M730_MAKER_LIB_DIR} NO_DEFAULT_PATH)
    if(M730_MAKER_LIB_${name})
      list(APPEND M730_MAKER_LIBRARY_FILES ${M730_MAKER_LIB_${name}})
    else()
      list(APPEND missing "library lib${name} (looked for in ${M730_MAKER_LIB_DIR})")
    endif()
  endforeach()
endif()
if(M730_MAKER_INCLUDE_DIR STREQUAL "")
  list(APPEND missing "the headers' directory: set M730_MAKER_INCLUDE_DIR")
elseif(NOT M730_MAKER_HEADERS)
  list(APPEND missing "the header names: set M730_MAKER_HEADERS")
else()
  foreach(header IN LISTS M730_MAKER_HEADERS)
    if(NOT EXISTS ${M730_MAKER_INCLUDE_DIR}/${header})
      list(APPEND missing "header ${header} (looked for in ${M730_MAKER_INCLUDE_DIR})")
    endif()
  endforeach()
endif()
if(missing)
  list(JOIN missing "\n  " missing_text)
  message(FATAL_ERROR "M730_MODULE_API=maker: the maker's module API is incomplete; missing:\n  ${missing_text}")
endif()

add_library(M730::ModuleApi INTERFACE IMPORTED)
set_target_properties(M730::ModuleApi PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${M730_MAKER_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "${M730_MAKER_LIBRARY_FILES}")

set(M730_MODULE_API_INCLUDES)
foreach(header IN LISTS M730_MAKER_HEADERS)
  string(APPEND M730_MODULE_API_INCLUDES "#include <${header}>\n")
endforeach()

# The control API is there when a program calling every function of the
# control header compiles against these headers and links against these
# libraries: the stand-in installed under the maker's names passes, the
# maker's own libraries do not.
file(STRINGS ${M730_SIM_CONTROL_HEADER} control_decls REGEX "[ *](m730sim_[a-z0-9_]+)\\(")
set(control_refs)
foreach(decl IN LISTS control_decls)
  string(REGEX MATCH "m730sim_[a-z0-9_]+\\(" fn "${decl}")
  string(REPLACE "(" "" fn "${fn}")
  string(APPEND control_refs "  (void (*)(void))${fn},\n")
endforeach()
include(CheckCSourceCompiles)
include(CMakePushCheckState)
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_QUIET ON)
set(CMAKE_REQUIRED_INCLUDES ${CMAKE_SOURCE_DIR}/sim/m730api/control ${M730_MAKER_INCLUDE_DIR})
set(CMAKE_REQUIRED_LIBRARIES ${M730_MAKER_LIBRARY_FILES})
unset(M730_SIM_CONTROL_API CACHE)
check_c_source_compiles("#include \"m730sim.h\"
static void (*const refs[])(void) = {
${control_refs}};
int main(int argc, char **argv) { (void)argv; return refs[argc % (sizeof refs / sizeof refs[0])] == 0; }
" M730_SIM_CONTROL_API)
cmake_pop_check_state()

if(M730_SIM_CONTROL_API)
  message(STATUS "Module API: the maker's libraries in ${M730_MAKER_LIB_DIR}; they offer the simulated modules' control API")
else()
  message(STATUS "Module API: the maker's libraries in ${M730_MAKER_LIB_DIR}")
endif()
# Not beside the application: there the real loader is found on PATH.
set(M730_STANDIN_LOADER_DIR ${CMAKE_BINARY_DIR}/sim/bin)

# Records targets and tests that need the control API and are left out; the
# top-level CMakeLists names them all at the end of the configure.
function(m730_leave_out)
  set_property(GLOBAL APPEND PROPERTY M730_LEFT_OUT ${ARGN})
endfunction()
