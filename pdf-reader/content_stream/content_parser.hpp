#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::pdf_reader {

// One operand of a content-stream operation. Content streams hold no references, so operands are
// plain values, read once and owned here.
struct ContentOperand {
  enum class Kind { Null, Boolean, Number, Name, String, Array, Dictionary };
  Kind kind = Kind::Null;
  double number = 0;                // Number; Boolean as 0 or 1
  std::string text;                 // Name (with its slash) or String bytes
  std::vector<ContentOperand> items;  // Array elements; Dictionary values, keys in keys
  std::vector<std::string> keys;      // Dictionary keys (with their slash), in stream order

  bool is_number() const { return kind == Kind::Number; }
  bool is_name(std::string_view name) const { return kind == Kind::Name && text == name; }
  // The number value of the operand: a number gives itself, anything else 0.
  double value() const { return kind == Kind::Number ? number : 0; }
  // A dictionary operand's value under key, or nullptr.
  const ContentOperand* find(std::string_view key) const;
};

// An operation as the reader hands it on: its name and operands stay valid only while it runs.
struct ContentOperation {
  std::string_view op;
  std::uint32_t code = 0;  // operator_code(op)
  std::span<const ContentOperand> operands;
};

// Reads content bytes operation by operation in stream order, handing each to run, and stops at the
// first sequence that is not part of an operation (the operations before it have run), or when run
// answers false. Inline image data is passed over.
void parse_content(std::span<const std::uint8_t> bytes, const std::function<bool(const ContentOperation&)>& run);

// Reads content that arrives piece by piece as parse_content reads the pieces joined, running each
// operation as soon as all its bytes are there: only the end of a piece that does not finish an
// operation is held until the next.
class ContentParser {
 public:
  explicit ContentParser(std::function<bool(const ContentOperation&)> run);

  // More bytes; false once reading stopped, so that no more need be sent.
  bool feed(std::span<const std::uint8_t> piece);
  // No more bytes: what is held is read as the content's end.
  void finish();

 private:
  std::function<bool(const ContentOperation&)> run_;
  std::vector<std::uint8_t> held_;
  std::size_t retry_at_ = 0;
  bool stopped_ = false;
};

// How many words of the bytes are path-painting operators (S s f F f* B B* b b*), found by their
// delimiters alone: far cheaper than reading the operations, and never fewer than the paths the
// content paints (a string, comment or inline image holding such a word counts it too).
// With drawn_names given, the names standing just before a Do are added to it too (with their
// slash, once each, at most kMaxDrawnNames): the XObjects the content may draw.
inline constexpr std::size_t kMaxDrawnNames = 1024;
std::size_t count_painting_words(std::span<const std::uint8_t> bytes, std::vector<std::string>* drawn_names = nullptr);

}  // namespace tavro::pdf_reader
