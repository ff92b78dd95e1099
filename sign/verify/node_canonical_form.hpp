#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

namespace tavro::sign {

// The canonicalisation algorithms a signature may name, as libxml2 implements them.
struct C14nMethod {
  int mode = 0;  // xmlC14NMode
  bool with_comments = false;
};
// Absent for an algorithm identifier this verifier does not implement.
std::optional<C14nMethod> c14n_method_of(std::string_view algorithm);
// What a same-document reference without transforms is digested as.
inline constexpr C14nMethod kDefaultC14n{};

// The canonical form of the element and everything inside it, as it stands in the parsed document
// (inherited namespaces rendered, comments only when the method keeps them).
std::optional<std::string> canonical_form(xmlDoc* doc, const xmlNode* element, C14nMethod method);

// The element's canonical form, then the same element written as earlier versions of this system wrote
// it: attributes in the order the document gives them, the outer start tag's namespace declarations
// after its attributes, and empty elements as "<x .../>" or as a start and an end tag. All are
// functions of the parsed element; none repeats another.
std::vector<std::string> accepted_forms(const std::string& canonical, const xmlNode* element);

}  // namespace tavro::sign
