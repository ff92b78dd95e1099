#include "pdf/raster/sheet_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/svg/embedded_font_family.hpp"

namespace tavro::pdf {
namespace {

// Writes the font program where fontconfig and FreeType can open it; false when it cannot.
bool write_font_file(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  return static_cast<bool>(out);
}

// Adds the font file to the configuration's application fonts, every face of it also under the
// family name the page SVG asks for; false when the file holds no font.
bool add_font(FcConfig* config, const std::filesystem::path& path, const std::string& family) {
  FcFontSet* before = FcConfigGetFonts(config, FcSetApplication);
  const int known = before ? before->nfont : 0;
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
  if (!fonts || fonts->nfont <= known) return false;
  for (int i = known; i < fonts->nfont; ++i)
    FcPatternAddString(fonts->fonts[i], FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  return true;
}

// The system's configuration on this thread, read once: reading it takes longer than drawing most
// sheets. A sheet adds its fonts to it as application fonts and clears them when it ends.
FcConfig* thread_configuration() {
  struct Configuration {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Configuration() {
      if (config) FcConfigDestroy(config);
    }
  };
  thread_local const Configuration configuration;
  return configuration.config;
}

}  // namespace

struct SheetFonts::State {
  FcConfig* config = nullptr;
  PangoFontMap* font_map = nullptr;
  PangoFontMap* system_font_map = nullptr;  // the thread's default before, with its caches of the system's fonts
  std::filesystem::path folder;
  std::size_t loaded = 0;
};

SheetFonts::SheetFonts(const std::vector<Resource>& resources) : state_(std::make_unique<State>()) {
  bool any = false;
  for (const Resource& resource : resources) any = any || (resource.kind == ResourceKind::Font && !resource.data.empty());
  // Without fonts of its own the sheet is drawn with the system's fonts, as every other sheet.
  if (!any) return;

  // The font map first: making pango's first one starts its reading of the system configuration on
  // a thread of its own, which then goes on while this thread reads its configuration.
  PangoFontMap* font_map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!font_map) return;
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "tavro2d-fonts-XXXXXX").string();
  if (!error && mkdtemp(pattern.data())) state_->folder = pattern;  // mode 0700: the font files stay this user's
  state_->config = state_->folder.empty() ? nullptr : thread_configuration();
  if (!state_->config) {
    g_object_unref(font_map);
    return;
  }

  std::size_t next = 0;
  for (const Resource& resource : resources) {
    if (resource.kind != ResourceKind::Font || resource.data.empty()) continue;
    const std::filesystem::path file = state_->folder / std::to_string(next++);
    if (!write_font_file(file, resource.data.span())) continue;
    if (add_font(state_->config, file, svg::embedded_font_family(resource.name))) ++state_->loaded;
  }
  state_->font_map = font_map;
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(state_->font_map), state_->config);
  state_->system_font_map = PANGO_FONT_MAP(g_object_ref(pango_cairo_font_map_get_default()));
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(state_->font_map));
}

SheetFonts::~SheetFonts() {
  if (state_->font_map) {
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(state_->system_font_map));
    g_object_unref(state_->system_font_map);
    g_object_unref(state_->font_map);
  }
  if (state_->config) FcConfigAppFontClear(state_->config);
  if (!state_->folder.empty()) {
    std::error_code error;
    std::filesystem::remove_all(state_->folder, error);
  }
}

std::size_t SheetFonts::loaded() const { return state_->loaded; }

}  // namespace tavro::pdf
