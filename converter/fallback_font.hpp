#pragma once

#include <optional>

#include "core/model/shared_bytes.hpp"

namespace tavro::converter {

// A sans-serif font of the system, for texts whose font the document does not carry: a package that
// names a font part must hold it, or XPS consumers refuse the page. Nothing when the system has none.
std::optional<SharedBytes> system_fallback_font();

}  // namespace tavro::converter
