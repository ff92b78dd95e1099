#include "svg_render_check.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>

// Fontconfig, loaded by librsvg to draw texts, keeps its font cache until the process ends; the leak
// checker would report that cache on every run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tavro::testing {
namespace {

// Renders into a small canvas: the check is that drawing succeeds, not what it looks like.
constexpr int kCanvasPixels = 256;

std::optional<std::string> xml_error(std::string_view svg) {
  xmlDocPtr document = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "page.svg", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!document) {
    const xmlError* error = xmlGetLastError();
    return std::string("libxml2: ") + (error && error->message ? error->message : "parse failed");
  }
  xmlFreeDoc(document);
  return std::nullopt;
}

std::optional<std::string> render_error(std::string_view svg) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    std::string message = std::string("librsvg: ") + (error ? error->message : "load failed");
    if (error) g_error_free(error);
    return message;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCanvasPixels, kCanvasPixels);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, double(kCanvasPixels), double(kCanvasPixels)};
  std::optional<std::string> result;
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
    result = std::string("librsvg render: ") + (error ? error->message : "failed");
    if (error) g_error_free(error);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return result;
}

}  // namespace

std::optional<std::string> svg_render_error(std::string_view svg) {
  if (auto error = xml_error(svg)) return error;
  return render_error(svg);
}

}  // namespace tavro::testing
