# Compiler settings every target shares.
add_library(kinotell_common INTERFACE)
target_compile_features(kinotell_common INTERFACE cxx_std_20)
target_compile_options(kinotell_common INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wcast-align -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)

# The Debian package's build: compiled and linked with the flags Debian
# builds its packages with (dpkg-buildflags, hardening all on: fortified
# functions, the stack protector, format security, read-only relocations
# bound at start), and stripped as dh_strip strips. scripts/build-package
# makes such a build; the developer's build keeps its flags.
option(KINOTELL_DEBIAN_FLAGS "Build with Debian's hardening flags, as the package is built" OFF)
if(KINOTELL_DEBIAN_FLAGS AND NOT WIN32)
  foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        dpkg-buildflags --get ${_kind}
      OUTPUT_VARIABLE _debian_${_kind} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${_kind} failed (package dpkg-dev)")
    endif()
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${_debian_CPPFLAGS} ${_debian_CXXFLAGS}")
  foreach(_kind EXE SHARED MODULE)
    string(APPEND CMAKE_${_kind}_LINKER_FLAGS " ${_debian_LDFLAGS}")
  endforeach()
  set(CMAKE_STRIP ${PROJECT_SOURCE_DIR}/dist/debian/strip-as-dh-strip)
endif()

option(KINOTELL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KINOTELL_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(kinotell_common INTERFACE ${_san})
  target_link_options(kinotell_common INTERFACE ${_san})
endif()

option(KINOTELL_TSAN "Build with ThreadSanitizer (not together with KINOTELL_SANITIZE)" OFF)
if(KINOTELL_TSAN)
  if(KINOTELL_SANITIZE)
    message(FATAL_ERROR "KINOTELL_TSAN and KINOTELL_SANITIZE cannot be combined")
  endif()
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(kinotell_common INTERFACE ${_tsan})
  target_link_options(kinotell_common INTERFACE ${_tsan})
endif()

# kinotell_program(target [WINDOW]): what every program needs on Windows.
# The manifest makes the active code page UTF-8, so that the program's 8-bit
# texts (paths, names from the platform's A functions) are UTF-8 there too,
# and declares the program long-path aware; a program that shows the window
# (WINDOW) also asks for the common controls of version 6. A program has one
# manifest.
if(WIN32)
  foreach(_kind utf8_code_page window)
    set(_manifest ${PROJECT_SOURCE_DIR}/platform/win32/${_kind}.manifest)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${_kind}_manifest.rc
      CONTENT "1 24 \"${_manifest}\"\n") # CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST
  endforeach()
endif()
function(kinotell_program target)
  cmake_parse_arguments(P "WINDOW" "" "" ${ARGN})
  if(WIN32)
    if(P_WINDOW)
      target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/window_manifest.rc)
    else()
      target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/utf8_code_page_manifest.rc)
    endif()
  endif()
endfunction()

# kinotell_version_resource(target description): the version information
# (product, description, PROJECT_VERSION) of a Windows program.
function(kinotell_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set(_description ${description})
  set(_major ${PROJECT_VERSION_MAJOR})
  set(_minor ${PROJECT_VERSION_MINOR})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()

# kinotell_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [QT] [WINDOW])
# QT tests run under Qt's offscreen platform; WINDOW tests (on Windows) show
# the window, with its pictures.
function(kinotell_add_test name)
  cmake_parse_arguments(T "QT;WINDOW" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_WINDOW)
    kinotell_program(${name} WINDOW)
    kinotell_window_resources(${name})
  else()
    kinotell_program(${name})
  endif()
  # All in build/tests/ and run from there, whichever folder lists them: the
  # codec module is found beside it, in build/lib/kinotell/, and the report
  # program in ../report/.
  set(_dir ${PROJECT_BINARY_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_dir})
  target_link_libraries(${name} PRIVATE kinotell_common kinotell_test_support ${T_LIBS})
  if(T_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${_dir})
    # Qt's runtime folder in the build folder, not /tmp/runtime-$USER.
    file(MAKE_DIRECTORY ${_dir}/runtime)
    file(CHMOD ${_dir}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${_dir}/runtime")
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    # Listing the tests starts the program: under Wine that can take seconds.
    # The window's tests move the keyboard focus, which is the desktop's:
    # two windows shown at once would take it from each other.
    set(_properties)
    if(T_WINDOW)
      set(_properties PROPERTIES RESOURCE_LOCK kinotell_keyboard_focus)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${_dir}
                         ${_properties})
  endif()
endfunction()

# kinotell_install_gzipped(FILE DESTINATION): installs FILE compressed as
# FILE.gz, made at build time as Debian compresses (gzip -9n: no name, no
# time stamp, so the same bytes every time). Without gzip, FILE is installed
# as it is. A Windows build installs none: the files are man pages and
# Debian's changelog, which have no reader there.
find_program(KINOTELL_GZIP gzip)
function(kinotell_install_gzipped file destination)
  if(WIN32)
    return()
  endif()
  if(NOT KINOTELL_GZIP)
    install(FILES ${file} DESTINATION ${destination})
    return()
  endif()
  get_filename_component(_name ${file} NAME)
  get_filename_component(_source ${file} ABSOLUTE)
  set(_output ${CMAKE_CURRENT_BINARY_DIR}/${_name}.gz)
  add_custom_command(OUTPUT ${_output}
    COMMAND ${KINOTELL_GZIP} -9n -c ${_source} > ${_output}
    DEPENDS ${_source} VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${_name}" _target)
  add_custom_target(${_target} ALL DEPENDS ${_output})
  set_property(GLOBAL APPEND PROPERTY KINOTELL_GZIPPED_TARGETS ${_target})
  install(FILES ${_output} DESTINATION ${destination})
endfunction()
