# Cross build for 32-bit Windows with Debian's mingw-w64 (POSIX thread model,
# g++-mingw-w64-i686-posix): the 32-bit companion kinotell-codecs32.exe and
# the 32-bit test drivers, built by the 64-bit build (its nested build in
# build-windows/i686/) with KINOTELL_COMPANION_ONLY. Linked statically, as
# the 64-bit programs are.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KINOTELL_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KINOTELL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KINOTELL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KINOTELL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KINOTELL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
