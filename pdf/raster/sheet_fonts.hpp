#pragma once

#include <memory>
#include <vector>

#include "core/model/document.hpp"

namespace tavro::pdf {

// The fonts a sheet's SVG is drawn with on this thread while the scope lives: the system's fonts plus
// the sheet's own font resources, each also known by the family name the page SVG gives it. A font
// that cannot be read is left out without a word. Text drawn by librsvg on this thread, and only on
// it, uses these fonts.
class SheetFonts {
 public:
  explicit SheetFonts(const std::vector<Resource>& resources);
  ~SheetFonts();
  SheetFonts(const SheetFonts&) = delete;
  SheetFonts& operator=(const SheetFonts&) = delete;

  // How many of the sheet's font resources could be used.
  std::size_t loaded() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavro::pdf
