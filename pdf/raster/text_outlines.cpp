#include "pdf/raster/text_outlines.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "core/support/system_font_file.hpp"
#include "core/support/utf.hpp"
#include "core/svg/embedded_font_family.hpp"
#include "pdf/raster/outline_face.hpp"
#include "pdf/raster/svg_text_element.hpp"

namespace tavro::pdf {
namespace {

// The system faces matched to family lists on this thread, each file opened once. The answers for at
// most kMostMatches lists are kept, however many families the sheets name.
class SystemFaces {
 public:
  static constexpr std::size_t kMostMatches = 4096;

  OutlineFace* match(const std::string& family_list, bool bold, bool italic) {
    if (matches_.size() >= kMostMatches) matches_.clear();
    auto [entry, added] = matches_.try_emplace({family_list, bold, italic}, nullptr);
    if (!added) return entry->second;
    const auto file = match_system_font(family_list, bold, italic);
    if (!file) return nullptr;
    auto [face, opened] = faces_.try_emplace({file->path, file->index});
    if (opened) face->second = OutlineFace::open_file_bytes(read_font_file(file->path), file->index);
    entry->second = face->second.get();
    return entry->second;
  }

 private:
  std::map<std::tuple<std::string, bool, bool>, OutlineFace*> matches_;
  std::map<std::pair<std::string, int>, std::unique_ptr<OutlineFace>> faces_;
};

SystemFaces& system_faces() {
  thread_local SystemFaces faces;
  return faces;
}

// The sheet's fonts by the family name the page SVG gives them, each opened on first use.
class SheetFaces {
 public:
  explicit SheetFaces(const std::vector<Resource>& resources) {
    for (const Resource& resource : resources)
      if (resource.kind == ResourceKind::Font && !resource.data.empty())
        programs_.try_emplace(svg::embedded_font_family(resource.name), &resource);
  }

  OutlineFace* find(std::string_view family) {
    const auto program = programs_.find(family);
    if (program == programs_.end()) return nullptr;
    auto [face, opened] = faces_.try_emplace(program->first);
    if (opened) face->second = OutlineFace::open(program->second->data.span());
    return face->second.get();
  }

 private:
  std::map<std::string, const Resource*, std::less<>> programs_;
  std::map<std::string, std::unique_ptr<OutlineFace>, std::less<>> faces_;
};

// The first name of a CSS family list when it is quoted, as the page SVG writes a sheet's font.
std::string_view quoted_first_family(std::string_view list) {
  if (list.empty() || list.front() != '\'') return {};
  const std::size_t close = list.find('\'', 1);
  return close == std::string_view::npos ? std::string_view{} : list.substr(1, close - 1);
}

// The value to a tenth, without a fraction when it has none.
void append_tenths(std::string& out, double value) {
  const long long tenths = std::llround(value * 10);
  if (tenths < 0) out += '-';
  const unsigned long long magnitude = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : tenths;
  out += std::to_string(magnitude / 10);
  if (magnitude % 10 == 0) return;
  out += '.';
  out += static_cast<char>('0' + magnitude % 10);
}

void append_number(std::string& out, double value) {
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, error == std::errc() ? end : digits);
}

// The glyphs of a text drawn in one face: a path in the face's units, y up, from the text's origin.
struct FaceRun {
  OutlineFace* face = nullptr;
  std::string path;
};

void append_glyph(std::string& path, const GlyphOutline& outline, double x) {
  for (std::size_t i = 0; i < outline.contours.size(); ++i) {
    const GlyphOutline::Contour& contour = outline.contours[i];
    const std::size_t end = i + 1 < outline.contours.size() ? outline.contours[i + 1].offset : outline.path.size();
    path += 'M';
    append_tenths(path, x + contour.x);
    path += ' ';
    path += std::to_string(contour.y);
    path.append(outline.path, contour.offset, end - contour.offset);
  }
}

class Outliner {
 public:
  explicit Outliner(const std::vector<Resource>& resources) : sheet_faces_(resources) {}

  // The paths drawing the text's glyphs, appended to out; false when no face is found for it.
  bool outline(std::string& out, const SvgTextElement& text) {
    OutlineFace* sheet_face = sheet_faces_.find(quoted_first_family(text.font_family));
    OutlineFace* primary = sheet_face ? sheet_face : system_faces().match(text.font_family, text.bold, text.italic);
    if (!primary || !(text.font_size > 0) || !std::isfinite(text.font_size)) return primary != nullptr;
    runs_[0].face = primary;
    runs_[1].face = nullptr;
    fallback_sought_ = !sheet_face;
    for (FaceRun& run : runs_) run.path.clear();
    const double origin = text.runs.empty() || !text.runs.front().x ? 0 : *text.runs.front().x;
    place_glyphs(text, origin);
    write_paths(out, text, origin);
    return true;
  }

 private:
  // Each character's glyph at the pen, which a run's x moves and each glyph's advance carries on.
  void place_glyphs(const SvgTextElement& text, double origin) {
    double pen = origin;
    const OutlineFace* previous_face = nullptr;
    unsigned previous_glyph = 0;
    for (const SvgTextRun& characters : text.runs) {
      if (characters.x) pen = *characters.x;
      for (std::size_t i = 0; i < characters.characters.size();) {
        char32_t c = next_code_point(characters.characters, i);
        if (text.preserve_space && (c == '\t' || c == '\n' || c == '\r')) c = ' ';
        unsigned glyph = 0;
        FaceRun& run = run_for(c, text, glyph);
        const double scale = text.font_size / run.face->units_per_em();
        if (!text.spans && run.face == previous_face) pen += run.face->kerning(previous_glyph, glyph) * scale;
        if (const GlyphOutline* outline = run.face->outline(glyph)) {
          append_glyph(run.path, *outline, (pen - origin) / scale);
          pen += outline->advance * scale;
        }
        previous_face = run.face;
        previous_glyph = glyph;
      }
    }
  }

  // The text's face when it has the character, else the system face for the text's family when that
  // has it (looked for on the first such character), else the text's face's missing glyph.
  FaceRun& run_for(char32_t c, const SvgTextElement& text, unsigned& glyph) {
    glyph = runs_[0].face->glyph_of(c);
    if (glyph != 0) return runs_[0];
    if (!fallback_sought_) {
      fallback_sought_ = true;
      OutlineFace* system_face = system_faces().match(text.font_family, text.bold, text.italic);
      runs_[1].face = system_face != runs_[0].face ? system_face : nullptr;
    }
    const unsigned fallback = runs_[1].face ? runs_[1].face->glyph_of(c) : 0;
    if (fallback == 0) return runs_[0];
    glyph = fallback;
    return runs_[1];
  }

  // A path of each face's glyphs, in its units from the text's origin.
  void write_paths(std::string& out, const SvgTextElement& text, double origin) const {
    for (const FaceRun& run : runs_) {
      if (run.path.empty()) continue;
      const double scale = text.font_size / run.face->units_per_em();
      out += "<path fill-rule=\"nonzero\" fill=\"";
      out += text.fill.empty() ? std::string_view("black") : std::string_view(text.fill);
      out += "\" transform=\"matrix(";
      append_number(out, scale);
      out += " 0 0 ";
      append_number(out, -scale);
      out += ' ';
      append_number(out, origin);
      out += ' ';
      append_number(out, text.y);
      out += ")\" d=\"";
      out += run.path;
      out += "\"/>";
    }
  }

  SheetFaces sheet_faces_;
  FaceRun runs_[2];  // the text's face, and the system face for characters it lacks
  bool fallback_sought_ = false;
};

// The document with its texts outlined while it has grown by at most most_growth bytes; left tells
// whether a text was kept as text.
std::string outlined(std::string_view svg, Outliner& outliner, std::size_t most_growth, bool& left) {
  constexpr std::string_view kText = "<text", kComment = "<!--", kCommentEnd = "-->";
  std::string out;
  out.reserve(svg.size() + svg.size() / 2);
  std::size_t at = 0;
  std::size_t comment = svg.find(kComment);
  while (at < svg.size()) {
    std::size_t text = svg.find(kText, at);
    // A "<text" inside a comment is the comment's own text.
    while (text != std::string_view::npos && comment < text) {
      const std::size_t comment_end = svg.find(kCommentEnd, comment + kComment.size());
      if (comment_end == std::string_view::npos) {
        text = std::string_view::npos;
        break;
      }
      const std::size_t past = comment_end + kCommentEnd.size();
      if (text < past) text = svg.find(kText, past);
      comment = svg.find(kComment, past);
    }
    if (text == std::string_view::npos) break;
    const char after = text + kText.size() < svg.size() ? svg[text + kText.size()] : '\0';
    out.append(svg.substr(at, text - at));
    std::size_t end = text + kText.size();
    const auto element = after == ' ' || after == '>' ? read_text_element(svg, text, end) : std::nullopt;
    const std::size_t mark = out.size();
    const bool room = mark <= text + most_growth;
    if (!element || !room || !outliner.outline(out, *element)) {
      out.resize(mark);
      out.append(svg.substr(text, end - text));
      left = true;
    }
    at = end;
  }
  if (at < svg.size()) out.append(svg.substr(at));
  return out;
}

}  // namespace

void outline_texts(RasterSvgs& svgs, const std::vector<Resource>& resources, std::size_t most_growth) {
  if (!svgs.content.text) return;
  Outliner outliner(resources);
  bool left = false;
  for (std::string& document : svgs.documents) document = outlined(document, outliner, most_growth, left);
  svgs.content.text = left;
}

}  // namespace tavro::pdf
