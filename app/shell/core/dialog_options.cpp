/*
 * Checks dialog options from the outside in and returns the first error as text, or no value when
 * all fits. Only types are checked: keys it does not know are ignored, and empty texts and lists
 * pass.
 */
#include "app/shell/core/dialog_options.hpp"

namespace tavro::shell {
namespace {

// Takes the type test as a member pointer, so one helper serves booleans and texts. A key that is
// present with a null value fails, as null is neither.
bool absent_or(const Json& object, const char* key, bool (Json::*is_type)() const noexcept) {
  auto found = object.find(key);
  return found == object.end() || ((*found).*is_type)();
}

std::optional<std::string> filter_error(const Json& filter) {
  if (!filter.is_object()) return "each dialog filter must be an object";
  if (!absent_or(filter, "name", &Json::is_string)) return "a dialog filter's name must be a text";
  auto extensions = filter.find("extensions");
  // A filter without extensions is accepted, as is one without a name.
  if (extensions == filter.end()) return std::nullopt;
  if (!extensions->is_array()) return "a dialog filter's extensions must be a list";
  for (const Json& extension : *extensions)
    if (!extension.is_string()) return "a dialog filter's extensions must be texts";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> dialog_options_error(const Json& options) {
  // Comes first because the checks below look values up by key.
  if (!options.is_object()) return "dialog options must be an object";
  if (!absent_or(options, "multiple", &Json::is_boolean)) return "dialog option multiple must be a boolean";
  if (!absent_or(options, "title", &Json::is_string)) return "dialog option title must be a text";
  if (!absent_or(options, "defaultPath", &Json::is_string)) return "dialog option defaultPath must be a text";
  auto filters = options.find("filters");
  if (filters == options.end()) return std::nullopt;
  if (!filters->is_array()) return "dialog option filters must be a list";
  for (const Json& filter : *filters)
    if (auto error = filter_error(filter)) return error;
  return std::nullopt;
}

}  // namespace tavro::shell
