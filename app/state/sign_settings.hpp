#pragma once

#include <filesystem>
#include <optional>

namespace tavro::app {

// Settings of the signature commands.
struct SignSettings {
  // Root certificates (PEM or DER files) trusted besides the system's, such as the Portuguese state's
  // roots, which the system store does not carry.
  std::optional<std::filesystem::path> trust_anchor_folder;

  // From the environment: TAVRO_TRUST_ANCHORS names the folder.
  static SignSettings from_environment();
};

}  // namespace tavro::app
