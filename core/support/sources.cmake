target_sources(tavro_core PRIVATE
  support/argument_excerpt.cpp
  support/base64.cpp
  support/decimal_number.cpp
  support/fnv1a.cpp
  support/hex_text.cpp
  support/json.cpp
  support/json_text.cpp
  support/lower_case.cpp
  support/number_text.cpp
  support/plain_number.cpp
  support/replace_file.cpp
  support/utf.cpp
  support/white_space.cpp
  support/windows_1252.cpp
  support/write_all.cpp
  support/xml_escape.cpp
  support/xml_pull_reader.cpp)
