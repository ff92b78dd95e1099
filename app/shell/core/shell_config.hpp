#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/shell/core/embedded_asset.hpp"
#include "app/shell/core/http_scope.hpp"
#include "app/shell/core/permission_grant.hpp"

namespace tavro::shell {

struct ProductInfo {
  std::string name;
  std::string version;
  std::string identifier;
  std::string description;
};

struct WindowSettings {
  std::string label;
  std::string page;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centred = true;
  bool resizable = true;
  bool decorations = true;
  bool file_drops = true;
  bool zoom_keys = false;
};

struct UpdaterSettings {
  std::string endpoint;  // with {{target}}, {{arch}} and {{current_version}} placeholders
  std::string public_key;  // base64 of a minisign public-key file
  std::string install_mode;
};

// 16 x 16 pixels of 8-bit RGBA.
using WindowIcon = std::array<std::uint8_t, 16 * 16 * 4>;

// Everything the shell is started with; nothing of it comes from disk or the environment.
struct ShellConfig {
  ProductInfo product;
  WindowSettings main_window;
  PermissionGrant grant;
  HttpScope http_scope;
  bool shell_open_allowed = true;
  UpdaterSettings updater;
  AssetTable assets;
  WindowIcon icon{};
};

// The application's configuration around the given asset table.
ShellConfig make_shell_config(AssetTable assets);

// The settings of a viewer window opened later.
WindowSettings viewer_window_settings(const ProductInfo& product, std::string label);

}  // namespace tavro::shell
