#pragma once

#include "app/shell/core/embedded_asset.hpp"

namespace tavro::shell {

// The front-end build embedded in this executable.
AssetTable embedded_assets();

}  // namespace tavro::shell
