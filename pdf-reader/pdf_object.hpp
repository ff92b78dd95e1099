#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

namespace tavro::pdf_reader {

// An indirect object's number and generation, written "(12, 0)" in messages.
struct ObjectRef {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  bool operator==(const ObjectRef&) const = default;
  std::string text() const;
};

struct ObjectRefHash {
  std::size_t operator()(const ObjectRef& ref) const {
    return std::hash<std::uint64_t>{}((std::uint64_t{ref.number} << 16) | ref.generation);
  }
};

enum class ObjectKind { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Stream, Reference, Other };

// One PDF object as the rest of the reader sees it. A reference stays a reference until the file
// looks it up; no call on it throws, whatever the file holds.
class PdfObject {
 public:
  PdfObject() = default;

  ObjectKind kind() const;
  bool is_number() const;
  bool is_dictionary_like() const;  // a dictionary or a stream (whose dictionary is read)

  std::optional<double> number() const;  // an integer or a real
  std::optional<long long> integer() const;
  std::optional<bool> boolean() const;
  std::optional<std::string> name() const;          // with its leading slash, #xx escapes undone
  std::optional<std::string> string_bytes() const;  // the string's bytes, escapes undone
  std::optional<ObjectRef> reference() const;

  // Arrays: the element count and the elements (references left unresolved).
  std::size_t array_size() const;
  PdfObject element(std::size_t index) const;
  std::vector<PdfObject> elements() const;

  // Dictionaries and stream dictionaries: the value under key ("/Name" form), absent when the key is
  // missing or holds the null object.
  std::optional<PdfObject> get(std::string_view key) const;
  // The keys in the order the reader keeps them (sorted), without their leading slash.
  std::vector<std::string> keys() const;

  // The object in PDF notation, shortened for use in messages.
  std::string notation() const;
  // The reader's name for the object's kind ("dictionary", "integer", ...).
  std::string kind_name() const;

  // The adaptor's own access to the underlying handle.
  const QPDFObjectHandle& handle() const { return handle_; }
  static PdfObject wrap(QPDFObjectHandle handle) { return PdfObject(std::move(handle), false); }
  static PdfObject wrap_resolved(QPDFObjectHandle handle) { return PdfObject(std::move(handle), true); }

 private:
  PdfObject(QPDFObjectHandle handle, bool resolved) : handle_(std::move(handle)), resolved_(resolved) {}
  bool is_unresolved_reference() const;

  mutable QPDFObjectHandle handle_;  // qpdf reads lazily, so even its queries are not const
  bool resolved_ = false;
};

}  // namespace tavro::pdf_reader
