#!/usr/bin/env bash
# Builds everything and runs every test: the native build with the GTK
# program and its tests, then the Windows program cross-built with
# mingw-w64, its own tests under Wine, and the whole vyn.exe under Wine,
# driven by the native build's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja && cmake --build build && ctest --test-dir build --output-on-failure -j2

cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
cmake --build build-win
export WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A new prefix is made by the first program Wine runs in it; a ctest that did
# this itself could hang on Wine's background services holding its output.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir build-win --output-on-failure
wineserver -k || true
unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
cmake -S . -B build -DVYN_WINDOWS_BUILD="$PWD/build-win" && cmake --build build
ctest --test-dir build --output-on-failure -R '^shell/windows\.'
