#pragma once

#include <optional>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro {

// The paper unit named by a unit word ("mm", "inches", "pt", ...), trimmed and ASCII case-blind.
std::optional<PaperUnit> paper_unit_from_text(std::string_view text);

}  // namespace tavro
