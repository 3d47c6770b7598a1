#!/usr/bin/env bash
# Installs every package the build and the tests need, from Debian's archive only.
# Idempotent and non-interactive; quick when everything is already present.
#
# Three libraries are missing from Debian 12 and come from newer Debian releases:
# SDL3 (built from the trixie source package), Dear ImGui 1.92 (sources from sid,
# compiled into our build) and miniaudio (header extracted from trixie's package).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  # build and test tools
  build-essential cmake ninja-build ccache pkg-config git git-lfs clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # headless display and GL for tests
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libegl-dev libgl-dev libgles-dev fonts-dejavu-core
  # libraries the engine links
  nlohmann-json3-dev libglm-dev libepoxy-dev zlib1g-dev liblz4-dev libzstd-dev libssl-dev
  libmbedtls-dev libcurl4-openssl-dev libstb-dev liblua5.4-dev librecast-dev libastcenc-dev
  # shader compilers: GLSL to SPIR-V and SPIR-V to other languages
  glslang-dev glslang-tools spirv-cross libspirv-cross-c-shared-dev
  # the Material Icons font and its name-to-code-point list, embedded into the core library
  fonts-material-design-icons-iconfont
  # the UI faces (Roboto Condensed) and the scene UI atlas's pixel font, embedded likewise
  fonts-roboto-unhinted fonts-proggy
  # what SDL3 needs to build
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxkbcommon-dev
  libxfixes-dev libxinerama-dev libxxf86vm-dev libasound2-dev libpulse-dev libdbus-1-dev
  libudev-dev libdrm-dev libgbm-dev libwayland-dev wayland-protocols libdecor-0-dev
  # fetching sources of newer releases
  debian-archive-keyring xz-utils ca-certificates
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

PREFIX=/usr/local
have_sdl3() { [ -f "$PREFIX/include/SDL3/SDL.h" ] && ls "$PREFIX"/lib/libSDL3.so* >/dev/null 2>&1; }
have_imgui() { [ -f "$PREFIX/src/imgui/imconfig.h" ] && [ -f "$PREFIX/src/imgui/backends/imgui_impl_sdl3.cpp" ]; }
have_miniaudio() { [ -f "$PREFIX/include/miniaudio.h" ]; }

if have_sdl3 && have_imgui && have_miniaudio; then
  exit 0
fi

# A private apt configuration: the system's own sources and lists stay untouched.
work=$(mktemp -d /tmp/ke-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
cat > "$work/sources.list" <<SRC
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian sid main
SRC
APT=(apt-get -qq -o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=-
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
     -o APT::Sandbox::User=root -o Debug::NoLocking=1)
"${APT[@]}" update

fetch_source() { # name/release -> unpacked directory of the .orig tarball
  local spec=$1 dir
  dir="$work/src-${spec%%/*}"
  mkdir -p "$dir"
  (cd "$dir" && "${APT[@]}" source --download-only "$spec" >/dev/null)
  local orig
  orig=$(ls "$dir"/*.orig.tar.* | head -1)
  tar -xf "$orig" -C "$dir"
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

if ! have_sdl3; then
  echo "install-deps: building SDL3 from Debian trixie's source package"
  src=$(fetch_source libsdl3/trixie)
  cmake -S "$src" -B "$work/sdl3-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_STATIC=OFF >/dev/null
  cmake --build "$work/sdl3-build" >/dev/null
  $SUDO cmake --install "$work/sdl3-build" >/dev/null
  $SUDO ldconfig
fi

if ! have_imgui; then
  echo "install-deps: installing Dear ImGui sources from Debian sid's source package"
  src=$(fetch_source imgui/sid)
  $SUDO mkdir -p "$PREFIX/src/imgui/backends"
  $SUDO cp "$src"/imgui*.cpp "$src"/imgui*.h "$src"/imconfig.h "$src"/imstb_*.h "$src"/LICENSE.txt "$PREFIX/src/imgui/"
  $SUDO cp "$src"/backends/imgui_impl_sdl3.* "$src"/backends/imgui_impl_opengl3* "$PREFIX/src/imgui/backends/"
fi

if ! have_miniaudio; then
  echo "install-deps: extracting miniaudio.h from Debian trixie's libminiaudio-dev"
  (cd "$work" && "${APT[@]}" download libminiaudio-dev/trixie >/dev/null)
  mkdir -p "$work/ma"
  dpkg -x "$(ls "$work"/libminiaudio-dev_*.deb | head -1)" "$work/ma"
  hdr=$(find "$work/ma" -name miniaudio.h | head -1)
  $SUDO install -m 0644 "$hdr" "$PREFIX/include/miniaudio.h"
fi
echo "install-deps: done"
