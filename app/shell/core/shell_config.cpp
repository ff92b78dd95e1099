/*
 * Builds the fixed settings the shell starts with. make_shell_config() combines product texts,
 * window sizes, build settings and a drawn icon into one ShellConfig, and viewer_window_settings()
 * describes the later windows.
 */
#include "app/shell/core/shell_config.hpp"

#include <utility>

#include "app/shell/core/build_settings.hpp"

namespace tavro::shell {

namespace {

// A teal square with a light frame, the application's colours.
WindowIcon default_icon() {
  WindowIcon icon{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The outermost ring of pixels is the frame.
      bool frame = x == 0 || y == 0 || x == 15 || y == 15;
      // Rows follow each other with four bytes a pixel: x = 2, y = 1 starts at (16 + 2) * 4 = 72.
      std::uint8_t* pixel = &icon[static_cast<std::size_t>((y * 16 + x) * 4)];
      pixel[0] = frame ? 0xF9 : 0x4F;
      pixel[1] = frame ? 0xF6 : 0x8F;
      pixel[2] = frame ? 0xEF : 0x7F;
      pixel[3] = 0xFF;
    }
  }
  return icon;
}

}  // namespace

ShellConfig make_shell_config(AssetTable assets) {
  ProductInfo product{
      "Zelbo Tavro 2D",
      "1.1.0",
      build_settings::kIdentifier,
      "Zelbo Tavro 2D — Visualizador, conversor e assinador digital de DWF/DWFx (anteriormente Pemra)",
  };
  WindowSettings main_window;
  main_window.label = "main";
  main_window.page = "index.html";
  main_window.title = product.name;
  main_window.width = 1400;
  main_window.height = 900;
  main_window.min_width = 1100;
  main_window.min_height = 720;

  // The placeholders stay in the text here; Updater::check_url() fills them in.
  UpdaterSettings updater{
      std::string("https://") + build_settings::kUpdateHost +
          "/api/tavro2d/v1/update/{{target}}/{{arch}}/{{current_version}}?channel=stable",
      build_settings::kUpdatePublicKey,
      "passive",
  };
  // The values follow the member order of ShellConfig, and the lone true is shell_open_allowed.
  // The title was copied from product before this move.
  return ShellConfig{std::move(product),
                     std::move(main_window),
                     application_grant(),
                     HttpScope(build_settings::kWebServiceHost),
                     true,
                     std::move(updater),
                     assets,
                     default_icon()};
}

// The caller supplies the label, while page and title match the main window.
WindowSettings viewer_window_settings(const ProductInfo& product, std::string label) {
  WindowSettings window;
  window.label = std::move(label);
  window.page = "index.html";
  window.title = product.name;
  window.width = 1280;
  window.height = 800;
  window.min_width = 900;
  window.min_height = 600;
  return window;
}

}  // namespace tavro::shell
