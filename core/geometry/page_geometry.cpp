#include "core/geometry/page_geometry.hpp"

#include "core/geometry/geometry_records.hpp"
#include "core/geometry/spares.hpp"

namespace tavro {
namespace {

class RecordPart : public GeometryRecords {
 public:
  void record(GeomPrimitive&& record) override { records.push_back(std::move(record)); }
  std::vector<GeomPrimitive> records;
};

// Parts in flight at once hold about work / 2 records each: a line is two points of work.
constexpr std::size_t kWorkPerRecord = 2;

// The records of the sheet in one list.
class GeometryList : public GeometrySink {
 public:
  GeometryList(const Page& page, PageGeometry& out) : out_(out) {
    // Most records come from the top-level list and its layers' groups: reserving for them avoids
    // moving megabytes of records.
    std::size_t records = 0;
    for (const Primitive& primitive : page.primitives) {
      const auto* run = std::get_if<Group>(&primitive);
      records += run && run->layer ? run->children.size() : 1;
    }
    out_.prims.reserve(records);
  }
  void fonts(std::vector<GeomFont> fonts) override { out_.fonts = std::move(fonts); }
  void record(GeomPrimitive&& record) override { out_.prims.push_back(std::move(record)); }
  std::unique_ptr<GeometryRecords> new_part(std::size_t work) override {
    std::unique_ptr<RecordPart> part = spares_.take();
    if (!part) part = std::make_unique<RecordPart>();
    part->records.reserve(work / kWorkPerRecord);
    return part;
  }
  void append(std::unique_ptr<GeometryRecords> part) override {
    std::unique_ptr<RecordPart> records(static_cast<RecordPart*>(part.release()));
    std::vector<GeomPrimitive>& list = records->records;
    out_.prims.insert(out_.prims.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    list.clear();
    spares_.give(std::move(records));
  }

 private:
  PageGeometry& out_;
  Spares<std::unique_ptr<RecordPart>> spares_;
};

}  // namespace

PageGeometry page_geometry(const Page& page, double tolerance, GeomFonts fonts, std::size_t part_size) {
  PageGeometry geometry;
  GeometryList list(page, geometry);
  stream_page_geometry(page, tolerance, list, fonts, part_size);
  geometry.width = page.width;
  geometry.height = page.height;
  return geometry;
}

const Resource* geometry_font(const Page& page, std::string_view family) {
  for (const Resource& resource : page.resources) {
    if (is_font_with_data(resource) && font_family_of(resource.name) == family) return &resource;
  }
  return nullptr;
}

}  // namespace tavro
