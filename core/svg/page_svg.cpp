#include "core/svg/page_svg.hpp"

#include <cmath>

#include "core/geometry/data_url.hpp"
#include "core/model/content_count.hpp"
#include "core/support/huge_pages.hpp"
#include "core/support/plain_number.hpp"
#include "core/support/xml_escape.hpp"
#include "core/svg/content_bbox.hpp"
#include "core/svg/embedded_font_family.hpp"
#include "core/svg/markup_svg.hpp"
#include "core/svg/primitive_svg.hpp"
#include "core/svg/svg_attributes.hpp"
#include "core/svg/svg_context.hpp"

namespace tavro {
namespace {

// Body bytes reserved per primitive and per point, and room for the header around body and style.
constexpr std::size_t kBodyBytesPerPrimitive = 100;
constexpr std::size_t kBodyBytesPerPoint = 20;
constexpr std::size_t kHeaderBytes = 512;
// The view box of a page with neither a size nor content.
constexpr double kFallbackWidth = 800, kFallbackHeight = 600;

struct PageBox {
  double x, y, width, height;
};

double round4(double value) { return std::round(value * 10000) / 10000; }

PageBox page_box(const Page& page) {
  if (page.width > 0 && page.height > 0 && std::isfinite(page.width) && std::isfinite(page.height)) return {0, 0, round4(page.width), round4(page.height)};
  if (const auto box = svg::content_bbox(page)) {
    return {round4(box->min_x), round4(box->min_y), round4(box->max_x - box->min_x),
            round4(box->max_y - box->min_y)};
  }
  return {0, 0, kFallbackWidth, kFallbackHeight};
}

std::string font_styles(const Page& page) {
  std::string rules;
  for (const Resource& resource : page.resources) {
    if (resource.kind != ResourceKind::Font || resource.data.empty()) continue;
    rules += "@font-face { font-family: '";
    append_xml_text(rules, svg::embedded_font_family(resource.name));
    rules += "'; src: url(";
    append_data_url(rules, xml_escape(resource.mime.empty() ? "font/otf" : resource.mime), resource.data);
    rules += "); }";
  }
  if (rules.empty()) return rules;
  return "<style>" + rules + "</style>\n";
}

std::string definitions(const svg::SvgContext& context) {
  std::string defs;
  if (context.clips.empty() && context.gradients.empty()) return defs;
  defs += "<defs>\n";
  for (const svg::ClipDefinition& clip : context.clips) {
    defs += "<clipPath id=\"" + clip.id + "\"><path d=\"" + clip.path_data + '"';
    if (clip.even_odd) defs += " clip-rule=\"evenodd\"";
    defs += "/></clipPath>\n";
  }
  for (const std::string& gradient : context.gradients) defs += gradient + '\n';
  defs += "</defs>\n";
  return defs;
}

}  // namespace

std::string page_to_svg(const Page& page, bool raster) {
  svg::SvgContext context(page, raster);
  const std::string style = font_styles(page);
  const PageBox box = page_box(page);

  std::string out;
  const ContentCount count = content_count(page.primitives);
  out.reserve(kHeaderBytes + style.size() + kBodyBytesPerPrimitive * count.leaves + kBodyBytesPerPoint * count.points);
  advise_huge_pages(out.data(), out.capacity());
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\"\n     width=\"";
  append_plain_number(out, box.width);
  out += "\" height=\"";
  append_plain_number(out, box.height);
  out += "\"\n     viewBox=\"";
  append_plain_number(out, box.x);
  out += ' ';
  append_plain_number(out, box.y);
  out += ' ';
  append_plain_number(out, box.width);
  out += ' ';
  append_plain_number(out, box.height);
  out += "\"\n     preserveAspectRatio=\"xMidYMid meet\"\n     style=\"background:white\">\n";
  out += "<title>";
  append_xml_text(out, page.name);
  out += "</title>\n";
  out += style;
  out += "<rect";
  svg::number_attribute(out, "x", box.x);
  svg::number_attribute(out, "y", box.y);
  svg::number_attribute(out, "width", box.width);
  svg::number_attribute(out, "height", box.height);
  out += " fill=\"white\"/>\n";
  // The definitions go before the body, which names them, and are known once it is written.
  const std::size_t defs_at = out.size();
  svg::page_content_to_svg(out, page, context);
  for (const PageMarkup& markup : page.markups) svg::markup_to_svg(out, markup);
  out.insert(defs_at, definitions(context));
  out += "</svg>\n";
  return out;
}

}  // namespace tavro
