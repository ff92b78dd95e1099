target_sources(tavro_core PRIVATE
  zip/zip_archive.cpp
  zip/deflate_pieces.cpp
  zip/zip_crc.cpp
  zip/zip_deflate.cpp
  zip/zip_output.cpp
  zip/zip_raw_decoders.cpp
  zip/zip_salvage.cpp
  zip/zip_stream_writer.cpp
  zip/whole_deflate.cpp
  zip/zip_writer.cpp)

# Archive and codec libraries of the zip layer; OpenSSL for the certificates of signed packages.
pkg_check_modules(TAVRO_ZIP_DEPS REQUIRED IMPORTED_TARGET libzip zlib)
find_package(OpenSSL REQUIRED)
target_link_libraries(tavro_core PUBLIC PkgConfig::TAVRO_ZIP_DEPS OpenSSL::Crypto)
# The codecs only this layer calls are linked in whole: three shared libraries fewer for every process
# to load and for every symbol lookup at start to pass.
foreach(codec lzma zstd deflate)
  find_library(TAVRO_${codec}_ARCHIVE NAMES lib${codec}.a REQUIRED)
  target_link_libraries(tavro_core PUBLIC ${TAVRO_${codec}_ARCHIVE})
endforeach()
