# The settings dialog's resource script, written during the build from the control table by
# a small program compiled for the build machine (the cross compiler's programs cannot run
# here). Sets QV_DIALOG_RC to the script, which goes into the show's executable.
find_program(QV_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(QV_DIALOG_RC_TOOL ${CMAKE_CURRENT_BINARY_DIR}/dialog_rc)
set(QV_DIALOG_RC ${CMAKE_CURRENT_BINARY_DIR}/settings_dialog.rc)
set(QV_DIALOG_RC_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rc/dialog_rc.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/settings_dialog.cpp)
add_custom_command(
  OUTPUT ${QV_DIALOG_RC_TOOL}
  COMMAND ${QV_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src ${QV_DIALOG_RC_SOURCES} -o ${QV_DIALOG_RC_TOOL}
  DEPENDS ${QV_DIALOG_RC_SOURCES} ${CMAKE_SOURCE_DIR}/src/platform/settings_dialog.h
  COMMENT "Building the dialog's resource writer for the build machine"
  VERBATIM)
add_custom_command(
  OUTPUT ${QV_DIALOG_RC}
  COMMAND ${QV_DIALOG_RC_TOOL} ${QV_DIALOG_RC}
  DEPENDS ${QV_DIALOG_RC_TOOL}
  COMMENT "Writing the settings dialog's resource script from its control table"
  VERBATIM)
