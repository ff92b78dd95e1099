#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/support/result.hpp"

namespace tavro {

using Json = nlohmann::json;
// Keys kept in insertion order, for records whose key order is specified. Non-finite numbers dump as null.
using OrderedJson = nlohmann::ordered_json;

// Hostile input nested deeper than this is an error, not a stack overflow.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text, refusing a key repeated in one object and nesting deeper than kMaxJsonDepth.
Result<Json, std::string> parse_json_strict(std::string_view text);

// True for JSON integers (1, -3), false for fractions (1.0, 1.5) and everything else.
inline bool is_json_integer(const Json& value) {
  return value.is_number_integer() || value.is_number_unsigned();
}

// The text, or null when there is none.
inline OrderedJson text_or_null(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

// Dumps without indentation, UTF-8 passed through, invalid UTF-8 replaced instead of thrown.
template <typename J>
std::string dump_json(const J& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tavro
