# FreeType rasterises the glyphs of the font and the lettering of the title pictures.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(qorvelint-assetgen-pictures PRIVATE PkgConfig::FREETYPE)
# fontCharset, the order of the font's cells, comes from the show's own text code.
target_link_libraries(qorvelint-assetgen-pictures PRIVATE qv_core)
