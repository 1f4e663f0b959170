# The 32-bit companion kinotell-codecs32.exe and the 32-bit test drivers,
# built by a nested build of this tree for i686 (one toolchain per build) in
# <build>/i686, whenever the 64-bit build is. The companion is copied beside
# the 64-bit programs and tests, where they look for it (CompanionPath()),
# and installed beside them.
include(ExternalProject)
set(KINOTELL_I686_DIR ${CMAKE_BINARY_DIR}/i686)
set(KINOTELL_COMPANION_BUILT ${KINOTELL_I686_DIR}/codecs32/kinotell-codecs32.exe)
ExternalProject_Add(kinotell_i686
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${KINOTELL_I686_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DKINOTELL_COMPANION_ONLY=ON
    -DKINOTELL_WINDOW=OFF
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON
  BUILD_BYPRODUCTS ${KINOTELL_COMPANION_BUILT})

set(_copies)
foreach(_dir report app tests bench/windows)
  list(APPEND _copies COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${_dir}
       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KINOTELL_COMPANION_BUILT} ${CMAKE_BINARY_DIR}/${_dir}/)
endforeach()
add_custom_target(kinotell_companion ALL ${_copies}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KINOTELL_I686_DIR}/tests/kt32.dll
    ${KINOTELL_I686_DIR}/tests/kt32acm.dll ${CMAKE_BINARY_DIR}/tests/
  DEPENDS kinotell_i686
  COMMENT "The 32-bit companion beside the programs")

install(PROGRAMS ${KINOTELL_COMPANION_BUILT} DESTINATION ${CMAKE_INSTALL_BINDIR})
