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

// The texts in painting order, but those under a clip of no outline, which lets nothing through.
class TextCollector : public Device {
 public:
  void text(const Text& text, const Matrix&, const Matrix&) override {
    if (text.text.empty() || shut_clips_ > 0) return;
    if (!out.empty()) out += ' ';
    out += text.text;
  }
  void begin_group(const GroupEntry& group, const Matrix&) override {
    if (shuts(group)) ++shut_clips_;
  }
  void end_group(const GroupEntry& group) override {
    if (shuts(group)) --shut_clips_;
  }
  std::string out;

 private:
  static bool shuts(const GroupEntry& group) { return group.clip && group.clip->empty(); }
  int shut_clips_ = 0;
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
