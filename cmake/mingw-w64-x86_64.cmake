# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, g++-mingw-w64-x86-64-posix). The programs are linked statically, so
# that they run under Wine or on Windows without the compiler's DLLs.
# When Wine is installed, CTest runs the test programs through it, in a
# throw-away prefix inside the build folder (scripts/test-windows makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KINOTELL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KINOTELL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KINOTELL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KINOTELL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KINOTELL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine64 keeps its loader in Wine's own folder, off PATH.
find_program(KINOTELL_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(KINOTELL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix HOME=${CMAKE_BINARY_DIR}/wine-home WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml=
    ${KINOTELL_WINE64})
endif()
