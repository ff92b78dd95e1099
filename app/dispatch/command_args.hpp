#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/dispatch/annotation_info.hpp"
#include "core/support/json.hpp"
#include "core/support/result.hpp"

namespace tavro::app {

// The JSON types a command argument can have; Size is an unsigned 64-bit integer.
enum class ArgKind { Text, Size, Float, Bool, TextList, SizeList, PointList, AnnotationList };

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  bool optional = false;  // missing and null both mean absent
};

using PointPairs = std::vector<std::array<double, 2>>;

// The arguments of one call, read and checked against the command's specs before its body runs.
class CommandArgs {
 public:
  using Value = std::variant<std::monostate, std::string, std::uint64_t, double, bool,
                             std::vector<std::string>, std::vector<std::uint64_t>, PointPairs,
                             std::vector<AnnotationInfo>>;

  void reserve(std::size_t count) { values_.reserve(count); }
  void set(std::string_view key, Value&& value);
  void set_absent(std::string_view key);
  // Overwrites every text argument once the command has taken what it needs (a PIN among them).
  void wipe_texts();

  // A required argument of the command; T is the type its kind reads to.
  template <typename T>
  const T& get(std::string_view key) const {
    return std::get<T>(find(key));
  }
  // An optional argument: absent when missing or null.
  template <typename T>
  std::optional<T> optional(std::string_view key) const {
    const Value& value = find(key);
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    return std::get<T>(value);
  }

 private:
  const Value& find(std::string_view key) const;
  std::vector<std::pair<std::string_view, Value>> values_;
};

// Reads every spec's key from arguments (a JSON object). The error names the command and the key.
Result<CommandArgs, std::string> read_command_args(std::string_view command, std::span<const ArgSpec> specs,
                                                   const Json& arguments);

}  // namespace tavro::app
