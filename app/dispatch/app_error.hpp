/*
 * Holds a command failure as a kind that code can branch on, plus the text or index its message
 * needs. The constructor is private, so errors are made through the named factories, and message()
 * adds the wording only when asked.
 */
#pragma once

#include <cstdint>
#include <string>

namespace tavro::app {

// The error kind of the command layer; message() is its Portuguese display form.
class AppError {
 public:
  // message() switches over these without a default, so a new kind needs its own case there.
  enum class Kind { FileOpen, Io, DocumentNotFound, PageNotFound, Merge, Convert, Sign, Other };

  // text is the detail alone, as message() puts the kind's prefix in front.
  static AppError file_open(std::string text) { return {Kind::FileOpen, std::move(text)}; }
  static AppError io(std::string os_error_text) { return {Kind::Io, std::move(os_error_text)}; }
  static AppError document_not_found() { return {Kind::DocumentNotFound, {}}; }
  static AppError page_not_found(std::uint64_t index) { return {Kind::PageNotFound, {}, index}; }
  static AppError merge(std::string text) { return {Kind::Merge, std::move(text)}; }
  static AppError convert(std::string text) { return {Kind::Convert, std::move(text)}; }
  static AppError sign(std::string text) { return {Kind::Sign, std::move(text)}; }
  static AppError other(std::string text) { return {Kind::Other, std::move(text)}; }

  Kind kind() const { return kind_; }
  std::string message() const;

 private:
  AppError(Kind kind, std::string text, std::uint64_t index = 0)
      : kind_(kind), text_(std::move(text)), index_(index) {}

  Kind kind_;
  std::string text_;
  // Used only by PageNotFound and left at 0 for the other kinds.
  std::uint64_t index_;
};

}  // namespace tavro::app
