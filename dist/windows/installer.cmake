# The Windows installer: cpack -G NSIS in the build folder makes
# kinotell-<version>-win64.exe, a 64-bit NSIS installer (NSIS's amd64 stub:
# the default 32-bit one would not run under a 64-bit-only Wine). It installs
# per machine into Program Files\Kinotell: the programs in bin\ (Kinotell.exe
# when the window is built, kinotell-report.exe and the 32-bit companion
# kinotell-codecs32.exe), the license and a short README for Windows users;
# a Start-menu shortcut to the window, and a "Run Kinotell" check box on the
# finish page; and the uninstaller, listed in
# Add/Remove Programs under HKLM\...\Uninstall\Kinotell. Run over an installed
# copy, it first runs that copy's uninstaller (silently too with /S), so an
# upgrade leaves no file of the old version behind.

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# README.txt is the short one for Windows users, with Windows' line ends.
file(READ ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt _kinotell_readme)
string(REPLACE "\n" "\r\n" _kinotell_readme "${_kinotell_readme}")
file(WRITE ${CMAKE_BINARY_DIR}/README-windows.txt "${_kinotell_readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt)
install(FILES ${CMAKE_BINARY_DIR}/README-windows.txt DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR NSIS)
# The values reach the NSIS script as written: one backslash in a path.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME Kinotell)
set(CPACK_PACKAGE_VENDOR "Aurele Kestrin")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell which codecs AVI files need and whether they are installed")
set(CPACK_PACKAGE_FILE_NAME kinotell-${PROJECT_VERSION}-win64)
# The folder under Program Files and the Start menu, and the key under
# ...\Uninstall: without the version, so that every version finds the one
# before it.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kinotell)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Kinotell)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_DEFINES "Unicode true\nTarget amd64-unicode")
# The 64-bit programs go into the 64-bit Program Files and are listed in the
# 64-bit registry view, whatever the installer's own bitness (on a Windows
# that runs 32-bit programs, a 32-bit installer's would be the (x86) ones).
# The uninstaller's own reads before its commands are in its process's view,
# the 64-bit one for the amd64 stub.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "SetRegView 64")
set(CPACK_NSIS_PACKAGE_NAME Kinotell)
set(CPACK_NSIS_DISPLAY_NAME Kinotell)
set(CPACK_NSIS_CONTACT "aurele.kestrin@kinotell.example")
set(CPACK_NSIS_URL_INFO_ABOUT "https://example.org/kinotell/")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# CPack's uninstaller deletes Software\<vendor>\Kinotell, where the installer
# keeps its folder, but not the vendor's key above it, which would stay
# empty.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[
  SetRegView 64
  DeleteRegKey SHCTX "Software\${CPACK_PACKAGE_VENDOR}\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}"
  DeleteRegKey /ifempty SHCTX "Software\${CPACK_PACKAGE_VENDOR}"
]])
string(CONFIGURE "${CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS}" CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS)

# The window's Start-menu shortcut, and its icon in Add/Remove Programs, only
# when the window is built: a build without it installs the report alone,
# shown there with the uninstaller's icon.
if(TARGET kinotell)
  set(CPACK_PACKAGE_EXECUTABLES Kinotell Kinotell)
  # The finish page's "Run Kinotell" (a silent install shows no page).
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN Kinotell.exe)
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\Kinotell.exe")
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME Uninstall.exe)
endif()
set(_kinotell_installer_icon ${CMAKE_CURRENT_LIST_DIR}/pictures/kinotell.ico)
if(EXISTS ${_kinotell_installer_icon})
  set(CPACK_NSIS_MUI_ICON ${_kinotell_installer_icon})
  set(CPACK_NSIS_MUI_UNIICON ${_kinotell_installer_icon})
endif()

include(CPack)
