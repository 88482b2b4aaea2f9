# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMARIN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMARIN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMARIN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMARIN_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMARIN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The cross-built Qt lives outside the MinGW root; CMAKE_PREFIX_PATH names it.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests and other programs of the build run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
