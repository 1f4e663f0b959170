# GoogleTest: the installed package for the host; for a cross build, built
# for the target from Debian's googletest sources.
if(CMAKE_CROSSCOMPILING)
  set(KINOTELL_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
  if(NOT EXISTS ${KINOTELL_GTEST_SOURCES}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${KINOTELL_GTEST_SOURCES} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KINOTELL_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
