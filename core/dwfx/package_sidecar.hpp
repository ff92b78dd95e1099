#pragma once

// The W2X part that may lie beside a fixed page: its layer references, paper unit and plot scale.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/document.hpp"

namespace tavro::dwfx {

struct SidecarData {
  std::map<std::string, std::string> layer_refs;  // refName -> layer name
  std::optional<PaperUnit> paper_unit;
  std::optional<double> plot_scale;  // > 0
};

// Empty data when the text is not well-formed XML.
SidecarData parse_sidecar(std::string_view text);

}  // namespace tavro::dwfx
