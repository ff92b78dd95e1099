/*
 * Parses JSON through a callback that watches the parser's events and throws to stop at a broken
 * rule. Both that exception and the library's own are turned into a failed Result, so callers see
 * bad input as an error text.
 */
#include "core/support/json.hpp"

#include <set>
#include <stdexcept>
#include <vector>

namespace tavro {
namespace {

struct StrictJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

Result<Json, std::string> parse_json_strict(std::string_view text) {
  // One set of keys for each object still open, the innermost last; arrays add none, so the same
  // key may recur in sibling or nested objects.
  std::vector<std::set<std::string>> keys_per_object;
  std::size_t depth = 0;
  const auto check = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // The 256th open level is accepted and the 257th throws, objects and arrays counted
        // together.
        if (++depth > kMaxJsonDepth) {
          throw StrictJsonError("JSON aninhado demasiado fundo (mais de " +
                                std::to_string(kMaxJsonDepth) + " níveis)");
        }
        if (event == Json::parse_event_t::object_start) keys_per_object.emplace_back();
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        --depth;
        if (event == Json::parse_event_t::object_end) keys_per_object.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!keys_per_object.back().insert(parsed.get<std::string>()).second) {
          throw StrictJsonError("duplicate field `" + parsed.get<std::string>() + "`");
        }
        break;
      case Json::parse_event_t::value:
        break;
    }
    // True keeps the value; false would only drop it and let parsing go on, hence the exceptions
    // above.
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), check);
  } catch (const StrictJsonError& error) {
    return fail(std::string(error.what()));
  } catch (const Json::exception& error) {
    return fail(std::string(error.what()));
  }
}

}  // namespace tavro
