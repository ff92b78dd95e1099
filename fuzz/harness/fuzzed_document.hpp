#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/model/document.hpp"

namespace tavro::fuzz {

// The model the output targets start from: a PDF when the input starts with "%PDF", else a DWFx package
// given as an entry list (see entry_list.hpp); read within the output targets' limits. Nothing when it
// is refused.
std::optional<Document> fuzzed_document(std::span<const std::uint8_t> data);

}  // namespace tavro::fuzz
