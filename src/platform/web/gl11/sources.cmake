# gl11's sources, one file per GL area over the shared state in state.h. Included by the
# library's own CMakeLists.txt (browser build) and by tests/web (built on Mesa's ES 2.0).
set(QV_GL11_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gl11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/es_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/programs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/immediate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instances.cpp
  ${CMAKE_CURRENT_LIST_DIR}/matrices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attrib_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textures.cpp)
