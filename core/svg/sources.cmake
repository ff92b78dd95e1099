target_sources(tavro_core PRIVATE
  svg/content_bbox.cpp
  svg/embedded_font_family.cpp
  svg/font_advances.cpp
  svg/gradient_svg.cpp
  svg/markup_svg.cpp
  svg/page_svg.cpp
  svg/paint_css.cpp
  svg/path_data_svg.cpp
  svg/primitive_svg.cpp
  svg/stroke_svg.cpp
  svg/stroke_text.cpp
  svg/svg_attributes.cpp
  svg/svg_context.cpp
  svg/svg_definitions.cpp
  svg/svg_parts.cpp
  svg/svg_ranges.cpp)
# FreeType opens font programs (the advances of the sheets' own fonts, for placing their glyphs); it is
# opened with the first font (core/support/free_type_face.cpp), so only its headers are used here.
find_package(Freetype REQUIRED)
target_include_directories(tavro_core PRIVATE ${FREETYPE_INCLUDE_DIRS})
target_link_libraries(tavro_core PRIVATE ${CMAKE_DL_LIBS})
