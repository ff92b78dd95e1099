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
  svg/svg_attributes.cpp
  svg/svg_context.cpp
  svg/svg_parts.cpp)
# FreeType opens font programs (the advances of the sheets' own fonts, for placing their glyphs).
find_package(Freetype REQUIRED)
target_link_libraries(tavro_core PRIVATE Freetype::Freetype)
