#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::sign {

// Signed XML elements as text: the verifier digests elements cut out of the document as written, in the
// forms a producer may have signed them in. Positions are bytes; every character looked for is ASCII.

// The exact text of the first element with that local name, from its "<" through the ">" of its
// matching end tag (nesting counted for the same qualified name), or its whole empty-element tag.
std::optional<std::string> extract_raw_element(std::string_view text, std::string_view local_name);
// The same for the first such element whose start tag carries Id="id" (either quote).
std::optional<std::string> extract_raw_element_with_id(std::string_view text, std::string_view local_name,
                                                       std::string_view id);

// Where "Id=" may stand in a start tag: its first occurrence anywhere, or only after white space.
enum class IdMatch { first_occurrence, attribute_name };
// The text between the quotes (either kind) right after that "Id=", or nothing when there is no such
// "Id=", no quote right after it or no closing quote.
std::optional<std::string_view> start_tag_id(std::string_view start_tag, IdMatch match);

// The text as written, with the XML-DSig default namespace inserted, with empty-element tags expanded,
// and with both: one to four texts, in that order, without repeats.
std::vector<std::string> candidate_serialisations(const std::string& element);

// The first start tag given ` xmlns="http://www.w3.org/2000/09/xmldsig#"` after its name, unless it
// already declares a default namespace.
std::string insert_dsig_namespace(const std::string& element);

// Every empty-element tag written as a start tag and an end tag.
std::string expand_self_closing_tags(std::string_view text);

}  // namespace tavro::sign
