# Install rules of the Linux build: the three programs, their manual pages, the desktop entry,
# the AppStream metainfo, the icons and the documents (`cmake --install build --prefix DIR`;
# debian/rules goes through them too). Windows ships loose .exe files and the browser build
# four files to copy, so neither has install rules.
if(WIN32 OR EMSCRIPTEN)
  return()
endif()

include(GNUInstallDirs)

# The AppStream component id; the desktop entry, the metainfo and the icons are named after it.
set(QV_APP_ID org.qorvelint.qorvelint)
set(QV_PROGRAMS qorvelint qorvelint-xm qorvelint-capture)

install(TARGETS ${QV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The pages and icons are checked in; listing them by name (not by glob) makes a missing one
# fail the install instead of leaving it out quietly.
foreach(program ${QV_PROGRAMS})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/qorvelint-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QV_APP_ID}.png)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/${QV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/${QV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README shows this picture by its relative path.
install(FILES ${CMAKE_SOURCE_DIR}/docs/screenshot.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

if(QV_TESTS)
  # debian/changelog names the package's version; it must be project()'s, which
  # dpkg-parsechangelog reads back independently of CMake.
  add_test(NAME release.changelog_version
           COMMAND ${CMAKE_SOURCE_DIR}/tests/release/changelog_version_test.sh ${PROJECT_VERSION})
  set_tests_properties(release.changelog_version PROPERTIES LABELS release)
endif()
