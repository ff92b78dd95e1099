#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::pdf_reader {

// One "N G obj … endobj" found by scanning a file's bytes, its body up to endobj, the next object
// or the end of the data.
struct ScannedObject {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  std::string_view body;
};

// Every object header of data in file order, for rebuilding a file whose cross-reference data is lost.
std::vector<ScannedObject> scan_objects(std::span<const std::uint8_t> data);

// An object written out again by number, with its body.
struct RebuiltObject {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  std::string body;
};

// A whole PDF of these objects (a later one of a number replaces an earlier one) with a fresh
// cross-reference table and a trailer holding trailer_entries.
std::string write_rebuilt_pdf(const std::vector<RebuiltObject>& objects, std::string_view trailer_entries);

// The objects an object stream holds: its decoded bytes, and First and N from its dictionary.
std::vector<RebuiltObject> objects_of_object_stream(std::string_view decoded, std::size_t first, std::size_t count);

}  // namespace tavro::pdf_reader
