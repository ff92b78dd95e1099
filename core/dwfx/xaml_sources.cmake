find_package(pugixml REQUIRED)
target_link_libraries(tavro_core PUBLIC pugixml::pugixml)
target_sources(tavro_core PRIVATE
  dwfx/xaml_attributes.cpp
  dwfx/xaml_brush_scope.cpp
  dwfx/xaml_brushes.cpp
  dwfx/xaml_canvases.cpp
  dwfx/xaml_document.cpp
  dwfx/xaml_glyphs.cpp
  dwfx/xaml_images.cpp
  dwfx/xaml_path_data.cpp
  dwfx/xaml_path_geometry.cpp
  dwfx/xaml_root_pieces.cpp
  dwfx/xaml_paths.cpp
  dwfx/xaml_values.cpp
  dwfx/xaml_xml.cpp)
