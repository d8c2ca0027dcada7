# Cross-compiling the Windows program with mingw-w64 on Debian:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The "-posix" flavour of the compiler has std::thread and std::mutex (the
# "-win32" one has not). Everything is linked statically: a program that
# needs libwinpthread-1.dll or the compiler's runtime DLLs ends at once, with
# no message, where they are missing. Programs built here run under Wine
# (tests through CTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VYN_MINGW_PREFIX x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${VYN_MINGW_PREFIX}-gcc-posix ${VYN_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VYN_MINGW_PREFIX}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VYN_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${VYN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The host's pkg-config would hand out the host's GTK and GLib.
set(PKG_CONFIG_EXECUTABLE "" CACHE FILEPATH "no pkg-config for the Windows build" FORCE)

find_program(VYN_WINE NAMES wine wine64)
if(VYN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VYN_WINE})
endif()
