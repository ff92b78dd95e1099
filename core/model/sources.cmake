target_sources(tavro_core PRIVATE
  model/annotation_entry_json.cpp
  model/color_css.cpp
  model/content_budget.cpp
  model/core_error.cpp
  model/document.cpp
  model/layer_visibility.cpp
  model/list_parts.cpp
  model/content_count.cpp
  model/page_layers.cpp
  model/page_walk.cpp
  model/paper_unit_text.cpp
  model/primitive_list.cpp
  model/page_source.cpp
  model/primitive_walk.cpp
  model/shared_bytes.cpp
  model/sheet_name_limit.cpp)
