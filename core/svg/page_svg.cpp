#include "core/svg/page_svg.hpp"

#include <cmath>
#include <limits>

#include "core/geometry/data_url.hpp"
#include "core/model/content_count.hpp"
#include "core/support/plain_number.hpp"
#include "core/support/xml_escape.hpp"
#include "core/svg/content_bbox.hpp"
#include "core/svg/embedded_font_family.hpp"
#include "core/svg/markup_svg.hpp"
#include "core/svg/primitive_svg.hpp"
#include "core/svg/svg_attributes.hpp"
#include "core/svg/svg_context.hpp"
#include "core/svg/svg_definitions.hpp"
#include "core/svg/svg_parts.hpp"

namespace tavro {
namespace {

// Body bytes reserved per primitive and per point, and room for the header around body and style.
// The reserve also holds the escapes of the JSON string the viewer's answer makes of the text in its
// own storage (a backslash before each quote); room never written costs no memory.
constexpr std::size_t kBodyBytesPerPrimitive = 128;
constexpr std::size_t kBodyBytesPerPoint = 24;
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

// The text before the first document's body, and before each later one's.
struct SvgHeads {
  std::string first, next;
};

SvgHeads svg_heads(const Page& page) {
  const PageBox box = page_box(page);
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  head += "<svg xmlns=\"http://www.w3.org/2000/svg\"\n     width=\"";
  append_plain_number(head, box.width);
  head += "\" height=\"";
  append_plain_number(head, box.height);
  head += "\"\n     viewBox=\"";
  append_plain_number(head, box.x);
  head += ' ';
  append_plain_number(head, box.y);
  head += ' ';
  append_plain_number(head, box.width);
  head += ' ';
  append_plain_number(head, box.height);
  head += "\"\n     preserveAspectRatio=\"xMidYMid meet\"\n     style=\"background:white\">\n";
  head += "<title>";
  append_xml_text(head, page.name);
  head += "</title>\n";
  head += font_styles(page);
  // Later documents are drawn over the first, so only the first has the white background.
  std::string next_head = head;
  head += "<rect";
  svg::number_attribute(head, "x", box.x);
  svg::number_attribute(head, "y", box.y);
  svg::number_attribute(head, "width", box.width);
  svg::number_attribute(head, "height", box.height);
  head += " fill=\"white\"/>\n";
  return {std::move(head), std::move(next_head)};
}

// Room for the whole text, never copied as it grows; room never written costs no memory.
void reserve_text(std::string& out, const Page& page, std::size_t head_size) {
  const ContentCount count = content_count(page.primitives);
  out.reserve(kHeaderBytes + head_size + kBodyBytesPerPrimitive * count.leaves + kBodyBytesPerPoint * count.points);
}

void write_body(svg::SvgParts& parts, const Page& page, svg::SvgContext& context) {
  svg::page_content_to_svg(parts, page, context);
  for (const PageMarkup& markup : page.markups) {
    context.written.text = true;  // each markup has its label
    parts.begin_item();
    svg::markup_to_svg(parts.out(), markup);
    parts.end_item();
  }
}

// The sheet's documents, each of at most max_elements elements, and what they draw.
RasterSvgs page_documents(const Page& page, bool raster, double pixels_per_unit, std::size_t max_elements) {
  svg::SvgContext context(page, raster, pixels_per_unit);
  SvgHeads heads = svg_heads(page);
  const std::size_t head_size = heads.first.size();
  svg::SvgParts parts(std::move(heads.first), std::move(heads.next), max_elements, context);
  reserve_text(parts.out(), page, head_size);
  write_body(parts, page, context);
  return {parts.finish(), context.written};
}

}  // namespace

std::string page_to_svg(const Page& page, bool raster, double pixels_per_unit) {
  RasterSvgs one = page_documents(page, raster, pixels_per_unit, std::numeric_limits<std::size_t>::max());
  return std::move(one.documents.front());
}

bool page_svg_in_pieces(const Page& page) { return !svg::uses_definitions(page.primitives); }

void write_page_svg(const Page& page, const std::function<void(std::string_view)>& piece,
                    const std::function<void(std::string_view part, std::string& out)>& step) {
  if (!page_svg_in_pieces(page)) {
    svg::hand_out(page_to_svg(page, false), step, piece);
    return;
  }
  svg::SvgContext context(page, false, 1);
  std::string head = svg_heads(page).first;
  const std::size_t head_size = head.size();
  svg::SvgParts parts(std::move(head), context, piece, step);
  // A piece's room is used again by the next, so only the largest piece is ever paged in.
  reserve_text(parts.out(), page, head_size);
  write_body(parts, page, context);
  parts.finish();
}

RasterSvgs page_to_raster_svgs(const Page& page, double pixels_per_unit, std::size_t max_elements) {
  return page_documents(page, true, pixels_per_unit, max_elements);
}

}  // namespace tavro
