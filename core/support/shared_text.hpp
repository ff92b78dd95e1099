/*
 * Holds a shared pointer to a constant string, so copying a text copies only the pointer. The
 * constructors set it non-null and the accessors dereference it unchecked; a moved-from text must
 * be assigned before it is read.
 */
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tavro {

// An immutable text shared between copies, so that records repeating one text hold one string of it.
class SharedText {
 public:
  SharedText() : text_(empty()) {}
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}

  const std::string& str() const { return *text_; }
  operator std::string_view() const { return *text_; }

  // Copies of one text match by pointer, without comparing characters.
  bool operator==(const SharedText& other) const { return text_ == other.text_ || *text_ == *other.text_; }
  bool operator==(const std::string& other) const { return *text_ == other; }
  bool operator==(const char* other) const { return *text_ == other; }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

 private:
  // One string serves every default-constructed text.
  static const std::shared_ptr<const std::string>& empty() {
    static const auto none = std::make_shared<const std::string>();
    return none;
  }
  std::shared_ptr<const std::string> text_;
};

}  // namespace tavro
