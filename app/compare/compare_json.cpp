/*
 * Writes the four kinds of compare result as JSON text, appending directly to one string instead
 * of building a JSON tree first. A small writer handles braces, commas and keys, while shared
 * helpers add the sheet and file fields so that the results keep the same order. The order of the
 * calls is the order of the keys in the output.
 */
#include "app/compare/compare_json.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "core/geometry/geometry_json.hpp"
#include "core/support/json_text.hpp"

namespace tavro::app {
namespace {

// Writes the members of one JSON object in the order they are given; close() ends it.
class ObjectWriter {
 public:
  // The opening brace is written on construction, but the closing one needs an explicit close().
  // Without that call the text is left incomplete.
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  void close() { out_ += '}'; }

  void text(std::string_view key, const std::string& value) {
    name(key);
    append_json_string(out_, value);
  }
  // An absent value still writes its key, followed by null. The key is written after the test
  // because the overload for a present value writes it too, and doing it earlier would give the
  // key twice.
  void text(std::string_view key, const std::optional<std::string>& value) {
    if (value) return text(key, *value);
    name(key);
    out_ += "null";
  }
  // The size becomes a two-element array with the width first: 210 by 297 is written as those two
  // numbers in that order.
  void size(std::string_view key, const SheetSize& value) {
    name(key);
    out_ += '[';
    append_json_number(out_, value[0]);
    out_ += ',';
    append_json_number(out_, value[1]);
    out_ += ']';
  }
  void size(std::string_view key, const std::optional<SheetSize>& value) {
    if (value) return size(key, *value);
    name(key);
    out_ += "null";
  }
  // The geometry is already complete JSON text, so it is appended as it is. Adding it as a string
  // would quote and escape it.
  void geometry(std::string_view key, const PageGeometry& value) {
    name(key);
    out_ += page_geometry_to_json(value);
  }
  // An array of objects, each written by write(ObjectWriter&, item).
  template <typename Item, typename Write>
  void objects(std::string_view key, const std::vector<Item>& items, Write write) {
    // An empty list gives an empty array. Commas between items are written here, and those inside
    // an item by the item's own writer.
    name(key);
    out_ += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out_ += ',';
      // The nested writer appends to the same string but has its own first-member flag, so its
      // first key gets no comma. The outer writer must not be used until the item is closed.
      ObjectWriter item(out_);
      write(item, items[i]);
      item.close();
    }
    out_ += ']';
  }

 private:
  // Every member starts here, which keeps the comma rule in one place: none before the first key,
  // one before each later key.
  void name(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    append_json_string(out_, key);
    out_ += ':';
  }

  // A reference, so the string must outlive the writer. object_text declares the string first for
  // that reason.
  std::string& out_;
  bool first_ = true;
};

template <typename Result>
void file_names(ObjectWriter& object, const Result& result) {
  object.text("file_a_name", result.file_a_name);
  object.text("file_b_name", result.file_b_name);
}

// The sheet fields shared by every result: both names, then both sizes.
template <typename Record>
void sheet_fields(ObjectWriter& object, const Record& record) {
  object.text("page_a_name", record.page_a_name);
  object.text("page_b_name", record.page_b_name);
  object.size("page_a_size", record.page_a_size);
  object.size("page_b_size", record.page_b_size);
}

// The text of one object whose members write adds.
template <typename Write>
std::string object_text(Write write) {
  // The object is closed here after the caller's function has added its members, so that function
  // must not close it itself.
  std::string out;
  ObjectWriter object(out);
  write(object);
  object.close();
  return out;
}

}  // namespace

std::string compare_result_json(const ComparePagesSvg& result) {
  return object_text([&](ObjectWriter& object) {
    object.text("svg_a", result.svg_a);
    object.text("svg_b", result.svg_b);
    sheet_fields(object, result);
    file_names(object, result);
  });
}

std::string compare_result_json(const ComparePagesGeometry& result) {
  return object_text([&](ObjectWriter& object) {
    object.geometry("geom_a", result.geom_a);
    object.geometry("geom_b", result.geom_b);
    sheet_fields(object, result);
    file_names(object, result);
  });
}

std::string compare_result_json(const CompareDocuments& result) {
  return object_text([&](ObjectWriter& object) {
    // Sheets are paired by position. Where one document is shorter, the fields of its side are
    // empty and come out as null.
    object.objects("pairs", result.pairs, [](ObjectWriter& item, const ComparePageSvgPair& pair) {
      item.text("svg_a", pair.svg_a);
      item.text("svg_b", pair.svg_b);
      sheet_fields(item, pair);
    });
    file_names(object, result);
  });
}

std::string compare_result_json(const CompareDocumentPairs& result) {
  return object_text([&](ObjectWriter& object) {
    // A pair here has nothing beyond the shared sheet fields, so the helper itself serves as the
    // function that writes each item.
    object.objects("pairs", result.pairs, sheet_fields<ComparePagePair>);
    file_names(object, result);
  });
}

}  // namespace tavro::app
