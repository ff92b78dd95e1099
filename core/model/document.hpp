#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/annotation_entry.hpp"
#include "core/model/primitive.hpp"
#include "core/model/primitive_list.hpp"
#include "core/model/shared_bytes.hpp"

namespace tavro {

enum class ResourceKind : std::uint8_t { Image = 0, Font = 1 };

// An image or font of a sheet, found by name.
struct Resource {
  std::string name;
  SharedBytes data;
  std::string mime;
  ResourceKind kind = ResourceKind::Image;
  bool operator==(const Resource&) const = default;
};

struct MeasurementMarkup {
  std::string text;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Color color;
  bool operator==(const MeasurementMarkup&) const = default;
};

struct CommentMarkup {
  std::string text;
  double x = 0, y = 0;
  Color color;
  bool operator==(const CommentMarkup&) const = default;
};

using PageMarkup = std::variant<MeasurementMarkup, CommentMarkup>;

// A layer's content is the page's primitives (and groups) whose layer key names it.
struct Layer {
  std::string name;
  std::optional<Color> color;
  bool visible = true;
  bool operator==(const Layer&) const = default;
};

class PageSource;

enum class PaperUnit : std::uint8_t {
  Millimeter = 0,
  Centimeter = 1,
  Meter = 2,
  Inch = 3,
  Foot = 4,
  Point = 5,
  Pixel = 6,
  Unknown = 7,
};

// One sheet; coordinates and sizes in the sheet's drawing unit.
struct Page {
  std::string name = "Folha 1";
  std::vector<Layer> layers;
  PrimitiveList primitives;  // in painting order; layer keys tell which layers each belongs to
  std::vector<PageMarkup> markups;
  std::vector<Resource> resources;
  std::map<std::string, std::string> layer_refs;  // layer key -> layer name
  double width = 841;
  double height = 594;
  double plot_scale = 1;
  PaperUnit paper_unit = PaperUnit::Millimeter;
  // Set while the content (everything but the name and the size) is still unread; fill_page reads it.
  std::shared_ptr<const PageSource> source;
  // Why the content could not be read; such a sheet keeps its place and draws nothing.
  std::optional<std::string> content_error;
  bool operator==(const Page&) const = default;
};

struct DocumentMetadata {
  std::vector<std::pair<std::string, std::string>> properties;
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> description;
  std::optional<std::string> creation_date;
  std::optional<std::string> source_product_vendor;
  bool operator==(const DocumentMetadata&) const = default;
};

enum class SourceFormat : std::uint8_t { Dwf = 0, Dwfx = 1, Pdf = 2 };

// A signature part listed by a DWFx package; listed for display, not verified.
struct PackageSignature {
  std::string part_name;  // the signature part's name, "/" first
  std::string algorithm = "Unknown";
  std::optional<std::string> signer_name;
  std::optional<std::string> organization;
  std::optional<std::string> signing_time;
  std::optional<std::string> cert_valid_from;
  std::optional<std::string> cert_valid_until;
  std::optional<bool> verified;
  bool operator==(const PackageSignature&) const = default;
};

// One loaded drawing set. Plain data: copying it is a deep copy (resource bytes are immutable and
// shared, primitives shared until changed).
struct Document {
  DocumentMetadata metadata;
  std::vector<Page> pages;
  std::vector<PackageSignature> signatures;
  std::vector<AnnotationEntry> annotations;
  SourceFormat source_format = SourceFormat::Dwf;
  // The reader left content out because the file held more than a document may keep.
  bool content_truncated = false;

  // Removes the sheet at index; nothing happens when index is not below the page count.
  void remove_page(std::size_t index);
  // Moves the sheet at from so that it stands at to; nothing happens unless both are in range and differ.
  void move_page(std::size_t from, std::size_t to);

  bool operator==(const Document&) const = default;
};

// Reads the content of the sheet at index when it is still unread; false when there was nothing to
// read (the content is in place, or index is out of range).
bool fill_page(Document& document, std::size_t index);
// Reads the content of every sheet still unread.
void fill_pages(Document& document);
// Whether the sheet at index, or any sheet when index is absent, still has its content unread.
bool has_unread_content(const Document& document, std::optional<std::size_t> index = std::nullopt);

}  // namespace tavro
