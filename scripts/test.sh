#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test, headless:
# first a normal build, then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on the first failure.
#   scripts/test.sh            everything
#   scripts/test.sh --quick    the normal build only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

quick=0
[ "${1:-}" = "--quick" ] && quick=1

scripts/install-deps.sh
scripts/check-format.sh

# ccache is shared between clones on one machine: paths are made relative to
# the project root so a fresh clone elsewhere hits the same cache.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}

# Headless: offscreen video with real OpenGL, dummy audio, no display needed.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
export MESA_SHADER_CACHE_DIR="$root/build/.mesa-cache"

jobs=$(nproc)

build_and_test() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 300)
}

build_and_test build
if [ "$quick" -eq 0 ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_init_order=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  build_and_test build-san -DKE_SANITIZE=ON -DKE_BUILD_BENCH=OFF
fi
echo "All tests passed."
