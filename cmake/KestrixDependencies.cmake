# Every outside library comes from Debian's packages (SDL3, Dear ImGui and
# miniaudio from newer Debian releases, installed by scripts/install-deps.sh).
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(SDL3 REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_package(ZLIB REQUIRED)
find_package(Lua 5.4 EXACT REQUIRED)
add_library(ke_lua INTERFACE)
target_include_directories(ke_lua SYSTEM INTERFACE ${LUA_INCLUDE_DIR})
target_link_libraries(ke_lua INTERFACE ${LUA_LIBRARIES})
# Recast and Detour ship neither a CMake package nor a pkg-config file.
find_path(KE_RECAST_INCLUDE recastnavigation/Recast.h REQUIRED)
add_library(ke_recast INTERFACE)
target_include_directories(ke_recast SYSTEM INTERFACE ${KE_RECAST_INCLUDE}/recastnavigation)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(KE_${lib}_LIB ${lib} REQUIRED)
  target_link_libraries(ke_recast INTERFACE ${KE_${lib}_LIB})
endforeach()
# glslang's package needs Threads found first.
find_package(glslang CONFIG REQUIRED)
# stb: libstb.so already holds every implementation, so no STB_*_IMPLEMENTATION.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# astc-encoder: ASTC block compression of cooked textures (astcenc::astcenc).
find_package(astcenc CONFIG REQUIRED)

# Mbed TLS 2.28 ships neither a CMake package nor a pkg-config file.
find_path(KE_MBEDTLS_INCLUDE mbedtls/version.h REQUIRED)
find_library(KE_MBEDCRYPTO_LIB mbedcrypto REQUIRED)
add_library(ke_mbedcrypto INTERFACE)
target_include_directories(ke_mbedcrypto SYSTEM INTERFACE ${KE_MBEDTLS_INCLUDE})
target_link_libraries(ke_mbedcrypto INTERFACE ${KE_MBEDCRYPTO_LIB})
if(KE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Dear ImGui 1.92: installed as sources (Debian sid's package) and compiled
# into our build as a static library with its SDL3 and OpenGL 3 back ends.
set(KE_IMGUI_DIR /usr/local/src/imgui CACHE PATH "Dear ImGui sources")
if(NOT EXISTS ${KE_IMGUI_DIR}/imgui.h)
  message(FATAL_ERROR "Dear ImGui sources are missing from ${KE_IMGUI_DIR} — run scripts/install-deps.sh")
endif()
add_library(ke_imgui STATIC
  ${KE_IMGUI_DIR}/imgui.cpp ${KE_IMGUI_DIR}/imgui_draw.cpp ${KE_IMGUI_DIR}/imgui_tables.cpp
  ${KE_IMGUI_DIR}/imgui_widgets.cpp ${KE_IMGUI_DIR}/imgui_demo.cpp
  ${KE_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp ${KE_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(ke_imgui SYSTEM PUBLIC ${KE_IMGUI_DIR} ${KE_IMGUI_DIR}/backends)
target_link_libraries(ke_imgui PUBLIC SDL3::SDL3)
set_target_properties(ke_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)

# miniaudio: one header (Debian trixie's libminiaudio-dev), compiled once in
# the audio engine's own implementation file.
find_path(KE_MINIAUDIO_INCLUDE miniaudio.h PATHS /usr/local/include REQUIRED)
