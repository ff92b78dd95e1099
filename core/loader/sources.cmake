target_sources(tavro_core PRIVATE
  loader/open_drawing.cpp)
