# Precompiled headers: Qt's, the standard library's and the test framework's headers are parsed
# once and reused by every library and test executable, instead of once in every file.
# Off by default when a compiler launcher (ccache) is set: ccache does not cache such builds.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(rz_pch_default OFF)
else()
  set(rz_pch_default ON)
endif()
option(RZ_PCH "Build with precompiled headers" ${rz_pch_default})

# rz_precompile(OWNER HEADER [EXECUTABLE] DEPS... TARGETS...): OWNER, an object library (an
# executable for executables: their code is compiled position-independent for executables) linking
# DEPS, builds HEADER's precompiled form; every target of TARGETS reuses it. The compiler uses it
# only where the flags and the macros the headers read are the same as OWNER's.
function(rz_precompile owner header)
  cmake_parse_arguments(ARG "EXECUTABLE" "" "DEPS;TARGETS" ${ARGN})
  if(NOT RZ_PCH)
    return()
  endif()
  if(ARG_EXECUTABLE)
    add_executable(${owner} ${CMAKE_SOURCE_DIR}/cmake/pch/pch_main.cpp)
    set_target_properties(${owner} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  else()
    add_library(${owner} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/pch_anchor.cpp)
  endif()
  target_link_libraries(${owner} PRIVATE ${ARG_DEPS})
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${owner} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${header})
  foreach(target ${ARG_TARGETS})
    if(TARGET ${target})
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
  endforeach()
endfunction()
