# qv_embed_assets(TARGET files...): generates one C++ source holding every file as a
# constant byte array plus a name table that embeddedAsset() searches.
function(qv_embed_assets target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DFILES=${ARGN}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedScript.cmake
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/cmake/EmbedScript.cmake
    COMMENT "Embedding assets"
    VERBATIM)
  add_library(${target} STATIC ${out} ${CMAKE_SOURCE_DIR}/assets/embedded.cpp)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/assets)
endfunction()
