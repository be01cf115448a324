# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# builds from it: the program, the simulator, a desktop entry with its icon,
# and the example set-up files.
include(GNUInstallDirs)
if(TARGET kathrix)
  install(TARGETS kathrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/kathrix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/kathrix.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
if(TARGET kathrix-sim)
  install(TARGETS kathrix-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.kxs")
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME kathrix)
set(CPACK_PACKAGE_VENDOR "Kathrix")
set(CPACK_PACKAGE_CONTACT "Kathrix developers <kathrix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control program of the Kathrix vacuum-tube curve tracer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
