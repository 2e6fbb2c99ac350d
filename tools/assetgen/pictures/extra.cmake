# FreeType rasterises the glyphs of the font and the lettering of the title pictures.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(qorvelint-assetgen-pictures PRIVATE PkgConfig::FREETYPE)
# fontCharset, the order of the font's cells, comes from the show's own text code.
target_link_libraries(qorvelint-assetgen-pictures PRIVATE qv_core)
# zlib compresses the icons' PNG images.
find_package(ZLIB REQUIRED)
target_link_libraries(qorvelint-assetgen-pictures PRIVATE ZLIB::ZLIB)
