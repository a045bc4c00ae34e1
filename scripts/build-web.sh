#!/usr/bin/env bash
# Builds the web player into build-web/dist/ (or $GLIMPLAY_WEB_BUILD_DIR/dist): glim-player.js
# (the <glim-player> element), the WebAssembly module it loads (glim-player-core.js and .wasm),
# index.html playing the bundled demo, and bench.html.
#
# Everything comes from Debian: emscripten and its prebuilt system libraries, and libjpeg-turbo
# from Debian's source package (a deb-src entry is added for the archive the machine already
# uses), built with emscripten's CMake wrapper as a static library. The bundled demo movie is
# compiled by the native glmc (the native build in build/ or $GLIMPLAY_BUILD_DIR, configured and
# built for that target when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web="${GLIMPLAY_WEB_BUILD_DIR:-$root/build-web}"
native="${GLIMPLAY_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

say() { echo "build-web: $*" >&2; }

install_packages() {
  local missing=()
  for package in emscripten dpkg-dev ninja-build cmake; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  say "installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Source entries beside the machine's binary ones: the same archives, suites and components.
enable_sources() {
  local list=/etc/apt/sources.list.d/glimplay-deb-src.sources
  [ -f "$list" ] && return
  say "adding Debian source entries ($list)"
  python3 - "$list" <<'PY' | $SUDO tee "$list" >/dev/null
import re, sys
text = open("/etc/apt/sources.list.d/debian.sources").read()
for stanza in re.split(r"\n\s*\n", text.strip()):
    lines = [l for l in stanza.splitlines() if l and not l.startswith("#")]
    if not any(l.startswith("Types:") and "deb" in l.split() for l in lines):
        continue
    print("\n".join("Types: deb-src" if l.startswith("Types:") else l for l in lines) + "\n")
PY
  $SUDO apt-get update -qq
}

build_jpeg() {
  [ -f "$web/jpeg/lib/libjpeg.a" ] && return
  enable_sources
  mkdir -p "$web/jpeg-src"
  if ! ls -d "$web"/jpeg-src/libjpeg-turbo-*/ >/dev/null 2>&1; then
    say "fetching libjpeg-turbo's Debian source"
    (cd "$web/jpeg-src" && apt-get source -qq libjpeg-turbo >/dev/null)
  fi
  local source
  source="$(ls -d "$web"/jpeg-src/libjpeg-turbo-*/ | head -n1)"
  say "building libjpeg-turbo for WebAssembly"
  # The type-size probes cannot run WebAssembly: their answers are given (wasm32).
  emcmake cmake -S "$source" -B "$web/jpeg-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DHAVE_SIZE_T=1 -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=1 -DUNSIGNED_LONG=4 >/dev/null
  cmake --build "$web/jpeg-build" --parallel "$jobs" --target jpeg-static
  mkdir -p "$web/jpeg/include" "$web/jpeg/lib"
  cp "$source"/{jpeglib.h,jmorecfg.h,jerror.h} "$web/jpeg-build/jconfig.h" "$web/jpeg/include/"
  cp "$web/jpeg-build/libjpeg.a" "$web/jpeg/lib/"
}

build_demo() {
  [ -f "$native/build.ninja" ] || cmake -S "$root" -B "$native" -G Ninja >/dev/null
  cmake --build "$native" --parallel "$jobs" --target demo-movie glimplay-cli
}

launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

install_packages
# Debian's emscripten runs its JavaScript tools with Debian's node modules (acorn).
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
mkdir -p "$web"
build_jpeg
build_demo
say "building the web player"
emcmake cmake -S "$root" -B "$web/cmake" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel "${launchers[@]}" \
  -DCMAKE_CXX_FLAGS="-fno-rtti" \
  -DGLIMPLAY_BUILD_TOOLS=OFF -DGLIMPLAY_BUILD_TESTS=OFF -DGLIMPLAY_BUILD_BENCH=OFF \
  -DGLIMPLAY_BUILD_DESKTOP=OFF -DGLIMPLAY_SYSTEM_FONTS=OFF -DGLIMPLAY_HTTP=OFF \
  -DGLIMPLAY_FUNCTION_MULTIVERSIONING=OFF \
  -DJPEG_INCLUDE_DIR="$web/jpeg/include" -DJPEG_LIBRARY="$web/jpeg/lib/libjpeg.a" \
  -DGLIMPLAY_WEB_DIST="$web/dist" >/dev/null
cmake --build "$web/cmake" --parallel "$jobs"
cp "$native/examples/demo.glm" "$web/dist/demo.glm"
say "done: $web/dist"
