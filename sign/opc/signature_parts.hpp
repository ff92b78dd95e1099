#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sign/opc/content_types.hpp"

namespace tavro::sign {

// The names and texts of the parts one embedded signature adds to a package.
struct SignatureParts {
  std::string signature_id;      // 32 lower-case hexadecimal digits of a random UUID version 4
  std::string origin_rels_part;  // entry names, without a leading "/"
  std::string signature_part;
  std::string signature_rels_part;
  std::string certificate_part;  // named by the certificate's digest, so one certificate has one name
  std::string origin_rels_text;
  std::string signature_rels_text;
  std::string origin_relationship;  // the element added to the package relationships
};

SignatureParts make_signature_parts(std::span<const std::uint8_t> certificate_der);

// The package relationships with the origin relationship added before each "</Relationships>"; a text
// that already names an origin is kept.
std::string add_origin_relationship(std::string rels_text, std::string_view origin_relationship);

// The content types with a Default line, before "</Types>", for each signature extension without one.
std::string add_signature_content_types(std::string text, const ContentTypes& types);

}  // namespace tavro::sign
