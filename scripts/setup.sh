#!/usr/bin/env bash
# Installs every system package that building, testing and running GlimPlay needs.
# Safe to run again: packages already present are not downloaded twice.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev
  libfontconfig-dev libfreetype-dev fonts-dejavu-core
  nlohmann-json3-dev libcli11-dev
  libcurl4-openssl-dev
  libpugixml-dev librsvg2-bin
  libcairo2-dev
  qt6-base-dev xvfb xauth
  dbus dbus-daemon playerctl systemd libglib2.0-bin
  clang libclang-rt-14-dev
  shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl
  emscripten dpkg-dev chromium
  pybind11-dev python3-dev python3-numpy python3-dask python3-distributed
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev ffmpeg
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
