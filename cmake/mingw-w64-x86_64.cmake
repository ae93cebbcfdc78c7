# Cross-builds the Windows executable on Linux with Debian's mingw-w64 (posix thread model,
# which std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TORMO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TORMO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORMO_MINGW}-g++-posix)
set(CMAKE_ASM_COMPILER ${TORMO_MINGW}-gcc-posix)
set(CMAKE_RC_COMPILER ${TORMO_MINGW}-windres)

# Libraries and headers for Windows come from the mingw sysroot and the folders named in
# CMAKE_PREFIX_PATH (OpenSSL built for mingw); programs come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TORMO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests built for Windows run through Wine.
find_program(TORMO_WINE wine)
if(TORMO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TORMO_WINE})
endif()

# OpenSSL built for mingw (scripts/windows-openssl.sh) lives outside the sysroot.
if(OPENSSL_ROOT_DIR)
  list(APPEND CMAKE_FIND_ROOT_PATH ${OPENSSL_ROOT_DIR})
endif()
