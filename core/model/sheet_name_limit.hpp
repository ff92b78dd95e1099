#pragma once

#include <cstddef>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro {

// A sheet name longer than this is cut when read and refused when given: every listing repeats it.
inline constexpr std::size_t kMaxSheetNameCharacters = 1024;

bool is_sheet_name_too_long(std::string_view name);

// Cuts every sheet name read from a file to its first kMaxSheetNameCharacters characters.
void shorten_long_sheet_names(Document& document);

}  // namespace tavro
