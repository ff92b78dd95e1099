target_sources(tavro_core PRIVATE
  dwfx/package_certificate.cpp
  dwfx/package_metadata.cpp
  dwfx/package_names.cpp
  dwfx/package_page_content.cpp
  dwfx/package_page_matching.cpp
  dwfx/package_page_stream.cpp
  dwfx/package_pages.cpp
  dwfx/package_parts.cpp
  dwfx/package_reader.cpp
  dwfx/package_resources.cpp
  dwfx/package_sheet.cpp
  dwfx/package_sidecar.cpp
  dwfx/package_xml.cpp)
