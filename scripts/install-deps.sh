#!/usr/bin/env bash
# Installs every Debian 12 package the build and the tests need (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config \
  libgtest-dev libbenchmark-dev cc65 \
  libpng-dev libgtk-3-dev \
  xvfb xauth xdotool x11-utils imagemagick \
  pulseaudio pulseaudio-utils libpulse-dev \
  g++-mingw-w64-x86-64-posix googletest wine wine64 libx11-dev \
  ca-certificates
