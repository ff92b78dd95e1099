/*
 * Holds an error as a kind plus a payload: either one text or two numbers. The constructors are
 * private, so a new error comes from a named factory, which pairs each kind with the payload
 * message() expects. Callers check kind() before using the numeric accessors, because these share
 * storage.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavro {

// The error of every operation of the drawing core; message() is its Portuguese display form.
class CoreError {
 public:
  enum class Kind {
    Io,
    Zip,
    Xml,
    InvalidFormat,
    ResourceNotFound,
    UnknownOpcode,
    Truncated,
    Unsupported,
    Decode,
    PageNotFound,
  };

  // Two values in the braces pick the text constructor; the numeric factories pass three and pick
  // the other.
  static CoreError io(std::string text) { return {Kind::Io, std::move(text)}; }
  static CoreError zip(std::string text) { return {Kind::Zip, std::move(text)}; }
  static CoreError xml(std::string text) { return {Kind::Xml, std::move(text)}; }
  static CoreError invalid_format(std::string text) { return {Kind::InvalidFormat, std::move(text)}; }
  static CoreError resource_not_found(std::string text) {
    return {Kind::ResourceNotFound, std::move(text)};
  }
  static CoreError unknown_opcode(std::uint16_t opcode);
  static CoreError truncated(std::size_t expected, std::size_t found);
  static CoreError unsupported(std::string text) { return {Kind::Unsupported, std::move(text)}; }
  static CoreError decode(std::string text) { return {Kind::Decode, std::move(text)}; }
  static CoreError page_not_found(std::size_t index, std::size_t count);

  Kind kind() const { return kind_; }
  // The payload text for text kinds; empty for the numeric kinds.
  const std::string& detail() const { return detail_; }
  std::string message() const;

  // Narrowing loses nothing for UnknownOpcode, whose factory takes a 16-bit value.
  std::uint16_t opcode() const { return static_cast<std::uint16_t>(first_); }
  std::size_t expected() const { return first_; }
  std::size_t found() const { return second_; }
  // The same slot as expected(); which meaning holds depends on kind_.
  std::size_t index() const { return first_; }
  std::size_t count() const { return second_; }

 private:
  CoreError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  CoreError(Kind kind, std::size_t first, std::size_t second)
      : kind_(kind), first_(first), second_(second) {}

  Kind kind_;
  std::string detail_;
  // Both stay 0 for the text kinds.
  std::size_t first_ = 0;
  std::size_t second_ = 0;
};

}  // namespace tavro
