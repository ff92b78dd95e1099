#pragma once

#include <string>
#include <vector>

#include "core/support/result.hpp"

namespace tavro::app {

// Deepest level listed below the folder; a folder at this depth is listed but not entered.
inline constexpr int kMaxScanDepth = 32;

// Every DWF, DWFx and PDF file in the folder and below, sorted by the lower-case form of the path.
Result<std::vector<std::string>, std::string> scan_folder_for_documents(const std::string& folder);

}  // namespace tavro::app
