target_sources(tavro_core PRIVATE
  support/base64.cpp
  support/json.cpp
  support/number_text.cpp
  support/utf.cpp
  support/xml_escape.cpp)
