find_package(TBB REQUIRED)
target_link_libraries(tavro_core PUBLIC TBB::tbb)
target_sources(tavro_core PRIVATE
  geometry/arc_centre.cpp
  geometry/data_url.cpp
  geometry/geom_bin.cpp
  geometry/geom_box.cpp
  geometry/geometry_json.cpp
  geometry/geometry_records.cpp
  geometry/geometry_stream.cpp
  geometry/page_geometry.cpp
  geometry/path_flattening.cpp
  geometry/segment_count.cpp
  geometry/shape_simplify.cpp)
