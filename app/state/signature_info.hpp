#pragma once

#include <optional>
#include <string>

#include "core/model/document.hpp"
#include "core/support/json.hpp"

namespace tavro::app {

// One signature's summary as the commands answer it.
struct SignatureInfo {
  std::optional<std::string> signer_name;
  std::optional<std::string> organization;
  std::optional<std::string> timestamp;
  bool valid = false;
  std::optional<std::string> validity_reason;
  std::optional<std::string> cert_valid_from;
  std::optional<std::string> cert_valid_until;
  std::optional<std::string> algorithm;
  bool operator==(const SignatureInfo&) const = default;
};

// The summary of a signature part listed by a package: valid only when it was verified true.
SignatureInfo signature_info_from_package(const PackageSignature& signature);

// The keys in field order, every absent text written as null.
OrderedJson signature_info_to_json(const SignatureInfo& info);

}  // namespace tavro::app
