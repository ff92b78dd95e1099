#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _xmlDoc xmlDoc;

namespace tavro::sign {

// An answer of the mobile-key service read as XML: elements are found by local name whatever prefix or
// attributes they carry, and their text comes with entities and character references decoded.
class SoapAnswer {
 public:
  // Absent when the body is not well-formed XML (or declares a document type); the reason in error.
  static std::optional<SoapAnswer> parse(std::string_view body, std::string* error = nullptr);

  // The text of the first element of that local name in document order, trimmed of white space; the
  // text of nested elements is part of it.
  std::optional<std::string> element_text(std::string_view local_name) const;

 private:
  struct Free {
    void operator()(xmlDoc* doc) const;
  };
  explicit SoapAnswer(xmlDoc* doc) : doc_(doc) {}
  std::unique_ptr<xmlDoc, Free> doc_;
};

}  // namespace tavro::sign
