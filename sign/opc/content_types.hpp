#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::sign {

// The content types of a package's parts, from its "[Content_Types].xml".
class ContentTypes {
 public:
  // Absent when the text is not a content types document.
  static std::optional<ContentTypes> parse(std::string_view text);

  // The Override for the part name (with its leading "/"), else the Default for its extension;
  // names and extensions compared ASCII case-insensitively, as OPC compares them.
  std::optional<std::string> of_part(std::string_view part_name) const;
  bool has_default(std::string_view extension) const;

 private:
  std::map<std::string, std::string> defaults_;   // by lower-case extension
  std::map<std::string, std::string> overrides_;  // by lower-case part name
};

}  // namespace tavro::sign
