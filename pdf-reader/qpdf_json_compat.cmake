# qpdf before 11.4 defines JSON::JSON_array, which holds a std::vector<JSON>, inside class JSON, while
# JSON is still incomplete. Clang on libstdc++ in C++20 rejects that (vector's destructor is constexpr
# there); gcc accepts it. With such a compiler (the fuzz build's clang), this writes the header into the
# build tree with JSON_array defined after class JSON, as later qpdf releases do, ahead of the system's.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES ${QPDF_INCLUDE_DIRS})
check_cxx_source_compiles("#include <qpdf/JSON.hh>\nint main() { return 0; }" TAVRO_QPDF_JSON_HEADER_COMPILES)
unset(CMAKE_REQUIRED_INCLUDES)

if(NOT TAVRO_QPDF_JSON_HEADER_COMPILES)
  find_file(TAVRO_QPDF_JSON_HEADER qpdf/JSON.hh HINTS ${QPDF_INCLUDE_DIRS} REQUIRED)
  file(READ "${TAVRO_QPDF_JSON_HEADER}" header)
  set(array_start "    struct JSON_array: public JSON_value\n")
  set(array_end "        std::vector<JSON> elements;\n    };\n")
  set(header_end "};\n\n#endif // JSON_HH")
  string(FIND "${header}" "${array_start}" start)
  string(FIND "${header}" "${array_end}" end)
  string(FIND "${header}" "${header_end}" class_end REVERSE)
  if(start EQUAL -1 OR end LESS start OR class_end LESS end)
    message(FATAL_ERROR "${TAVRO_QPDF_JSON_HEADER} does not compile with ${CMAKE_CXX_COMPILER} in C++20, "
                        "and its JSON_array is not where this build knows how to move it from")
  endif()
  string(LENGTH "${array_end}" array_end_length)
  math(EXPR array_length "${end} + ${array_end_length} - ${start}")
  string(SUBSTRING "${header}" ${start} ${array_length} array)
  string(REPLACE "${array_start}" "struct JSON::JSON_array: public JSON::JSON_value\n" array "${array}")
  string(SUBSTRING "${header}" 0 ${start} before)
  math(EXPR between_start "${start} + ${array_length}")
  math(EXPR between_length "${class_end} + 3 - ${between_start}")
  string(SUBSTRING "${header}" ${between_start} ${between_length} between)
  math(EXPR after_start "${class_end} + 3")
  string(SUBSTRING "${header}" ${after_start} -1 after)
  set(compat_dir "${CMAKE_CURRENT_BINARY_DIR}/qpdf-compat")
  # Rewritten only when it differs, so configuring again rebuilds nothing.
  file(MAKE_DIRECTORY "${compat_dir}/qpdf")
  file(WRITE "${compat_dir}/JSON.hh.new" "${before}    struct JSON_array;\n${between}\n${array}${after}")
  file(COPY_FILE "${compat_dir}/JSON.hh.new" "${compat_dir}/qpdf/JSON.hh" ONLY_IF_DIFFERENT)
  target_include_directories(tavro_pdf_reader BEFORE PUBLIC "${compat_dir}")
endif()
