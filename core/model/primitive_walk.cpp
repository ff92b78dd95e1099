#include "core/model/primitive_walk.hpp"

namespace tavro {
namespace {

class NameCollector : public Device {
 public:
  void text(const Text& text, const Matrix&, const Matrix&) override {
    if (!text.font_uri.empty()) fonts.push_back(text.font_uri);
  }
  void image(const Image& image, const Matrix&) override {
    if (!image.name.empty()) images.push_back(image.name);
  }
  std::vector<std::string> images, fonts;
};

class TextCollector : public Device {
 public:
  void text(const Text& text, const Matrix&, const Matrix&) override {
    if (text.text.empty()) return;
    if (!out.empty()) out += ' ';
    out += text.text;
  }
  std::string out;
};

NameCollector names_of(const Page& page) {
  NameCollector collector;
  walk_visible(page, WalkOptions{.hidden_too = true}, collector);
  return collector;
}

}  // namespace

std::vector<std::string> image_names(const Page& page) { return names_of(page).images; }
std::vector<std::string> font_uris(const Page& page) { return names_of(page).fonts; }

std::string page_text(const Page& page, const WalkOptions& options) {
  TextCollector collector;
  walk_visible(page, options, collector);
  return std::move(collector.out);
}

}  // namespace tavro
