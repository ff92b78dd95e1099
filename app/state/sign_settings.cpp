#include "app/state/sign_settings.hpp"

#include <cstdlib>

namespace tavro::app {

SignSettings SignSettings::from_environment() {
  SignSettings settings;
  if (const char* folder = std::getenv("TAVRO_TRUST_ANCHORS"); folder && *folder)
    settings.trust_anchor_folder = folder;
  return settings;
}

}  // namespace tavro::app
