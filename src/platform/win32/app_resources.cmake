# The resources every Windows executable carries: the manifest (DPI awareness, UTF-8 code
# page, supported systems), the icon (made by the picture generator, assets/qorvelint.ico)
# and a version resource with the version from project() in the top-level CMakeLists.txt.
# qv_windows_resources(TARGET "File description")
function(qv_windows_resources target description)
  set(QV_RC_NAME ${target})
  set(QV_RC_FILE ${target}.exe)
  set(QV_RC_DESCRIPTION "${description}")
  set(QV_RC_MANIFEST ${CMAKE_SOURCE_DIR}/src/platform/win32/qorvelint.manifest)
  set(QV_RC_ICON ${CMAKE_SOURCE_DIR}/assets/qorvelint.ico)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${CMAKE_SOURCE_DIR}/src/platform/win32/app_resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not see what the script includes by file name.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${QV_RC_MANIFEST} ${QV_RC_ICON})
endfunction()
