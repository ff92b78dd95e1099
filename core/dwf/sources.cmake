target_sources(tavro_core PRIVATE
  dwf/legacy_document.cpp
  dwf/manifest.cpp
  dwf/package.cpp
  dwf/package_entries.cpp
  dwf/package_properties.cpp
  dwf/pdf_dims.cpp
  dwf/raster_layout.cpp
  dwf/stream_inflater.cpp
  dwf/unread_sheets.cpp
  dwf/w2d.cpp
  dwf/whip.cpp
  dwf/whip_opcodes.cpp)

# zlib inflates the streams of legacy WHIP! files.
pkg_check_modules(TAVRO_DWF_DEPS REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(tavro_core PUBLIC PkgConfig::TAVRO_DWF_DEPS)
