target_sources(tavro_core PRIVATE
  support/argument_excerpt.cpp
  support/base64.cpp
  support/decimal_number.cpp
  support/pool_threads.cpp
  support/file_name.cpp
  support/fnv1a.cpp
  support/free_type_face.cpp
  support/generic_font_family.cpp
  support/growing_pool.cpp
  support/hex_text.cpp
  support/json.cpp
  support/json_text.cpp
  support/lower_case.cpp
  support/malloc_arenas.cpp
  support/map_ahead.cpp
  support/number_text.cpp
  support/plain_number.cpp
  support/replace_file.cpp
  support/secret_wipe.cpp
  support/sfnt_tables.cpp
  support/system_font_file.cpp
  support/unicode_properties.cpp
  support/utf.cpp
  support/white_space.cpp
  support/windows_1252.cpp
  support/write_all.cpp
  support/xml_escape.cpp
  support/module_loader.cpp
  support/xml_name.cpp)
# Modules opened on first use.
target_link_libraries(tavro_core PRIVATE ${CMAKE_DL_LIBS})
# fontconfig picks the system's face for a family, as the renderers of the page SVG do; it is opened
# with the first family asked for (core/support/system_font_file.cpp), so only its headers are used here.
pkg_check_modules(TAVRO_FONTCONFIG REQUIRED fontconfig)
target_include_directories(tavro_core PRIVATE ${TAVRO_FONTCONFIG_INCLUDE_DIRS})
