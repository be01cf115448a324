# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# builds from it: the program, the simulator, a desktop entry with its icon,
# and the example set-up files.
# On Windows the same as a ZIP (or, with NSIS installed, an installer): the
# programs in bin/ with the Qt libraries and plug-ins windeployqt puts beside
# them, the examples and the README in doc/.
include(GNUInstallDirs)
if(WIN32)
  set(KATHRIX_DOC_DIR doc)
else()
  set(KATHRIX_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
if(TARGET kathrix)
  install(TARGETS kathrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(WIN32)
    find_program(KATHRIX_WINDEPLOYQT NAMES windeployqt windeployqt6 HINTS ${Qt6_DIR}/../../../bin)
    if(KATHRIX_WINDEPLOYQT)
      install(CODE "execute_process(COMMAND \"${KATHRIX_WINDEPLOYQT}\" --release --compiler-runtime --no-translations
                      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kathrix.exe\" COMMAND_ERROR_IS_FATAL ANY)")
    else()
      message(WARNING "windeployqt not found: the installed program will lack its Qt libraries")
    endif()
  else()
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/kathrix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/kathrix.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()
if(TARGET kathrix-sim)
  install(TARGETS kathrix-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${KATHRIX_DOC_DIR}/examples
        FILES_MATCHING PATTERN "*.kxs")
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${KATHRIX_DOC_DIR})

set(CPACK_PACKAGE_NAME kathrix)
set(CPACK_PACKAGE_VENDOR "Kathrix")
set(CPACK_PACKAGE_CONTACT "Kathrix developers <kathrix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control program of the Kathrix vacuum-tube curve tracer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  find_program(KATHRIX_MAKENSIS makensis)
  if(KATHRIX_MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
    set(CPACK_NSIS_DISPLAY_NAME Kathrix)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Kathrix)
    set(CPACK_PACKAGE_EXECUTABLES kathrix Kathrix)
  endif()
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The Qt libraries it was linked with, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt SQL's drivers are plugins, loaded by name, which the scan of the linked
# libraries cannot see: the tube library needs the SQLite driver (the journal
# and every library file), and a shop's PostgreSQL library the other.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
include(CPack)

# The example tests read examples/ and the README of the source tree.
if(TARGET test_e2e)
  target_compile_definitions(test_e2e PRIVATE KATHRIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
