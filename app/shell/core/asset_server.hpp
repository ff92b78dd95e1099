#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/core/embedded_asset.hpp"
#include "core/support/result.hpp"

namespace tavro::shell {

// What a page gets for one asset request.
struct ServedAsset {
  std::string path;  // the table entry served
  std::string content_type;
  std::string content_security_policy;
  std::vector<std::uint8_t> body;
};

// Finds the entry for a request path: exact, then ".html", then "/index.html", then the page itself.
// Fails with "asset not found: " and the path.
Result<const EmbeddedAsset*, std::string> lookup_asset(AssetTable table, std::string_view request_path);

// Looks the path up and decompresses the entry.
Result<ServedAsset, std::string> serve_asset(AssetTable table, std::string_view request_path);

}  // namespace tavro::shell
