# Compiler settings shared by every target, ccache, sanitizers and the
# precompiled headers that the engine's object libraries share.

find_program(KE_CCACHE ccache)
if(KE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KE_CCACHE})
endif()

add_library(ke_build_flags INTERFACE)
target_compile_options(ke_build_flags INTERFACE -Wall -Wextra -Wno-unused-parameter
  -fvisibility=default)
if(KE_SANITIZE)
  target_compile_options(ke_build_flags INTERFACE -fsanitize=address,undefined,float-cast-overflow
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(ke_build_flags INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
target_compile_definitions(ke_build_flags INTERFACE
  KE_BUILD_CONFIG="$<IF:$<CONFIG:>,${CMAKE_BUILD_TYPE},$<CONFIG>>")

# One precompiled header of standard headers that every engine object library
# reuses, so it is built once and pays for itself.
set(KE_PCH_HEADERS <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem>
  <functional> <memory> <mutex> <optional> <string> <string_view> <thread>
  <unordered_map> <vector>)
add_library(ke_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
target_link_libraries(ke_pch PRIVATE ke_build_flags)
target_precompile_headers(ke_pch PRIVATE ${KE_PCH_HEADERS})

# ke_engine_objects(NAME DIR [LIBS ...]): an object library of every .cpp under
# DIR, compiled once and linked into both the single engine library and the
# split libraries.
function(ke_engine_objects name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} OBJECT ${srcs})
  target_link_libraries(${name} PUBLIC ke_build_flags ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM ke_pch)
endfunction()
