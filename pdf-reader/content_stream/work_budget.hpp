#pragma once

#include <cstddef>

namespace tavro::pdf_reader {

// How much one page may ask of the interpreter before it stops, keeping what it drew.
struct WorkBudget {
  std::size_t operations = 20'000'000;  // a page asking for more would run for minutes
  std::size_t primitives = 4'000'000;   // far beyond any drawing; bounds the page's memory
  std::size_t form_runs = 100'000;      // forms drawing forms many times over multiply without end
  // An image's pixels past this are kept shrunk: a 16000 x 16000 scan is 768 MB decoded, far more
  // than any view of its page shows.
  std::size_t image_pixel_bytes = std::size_t{64} << 20;
};

}  // namespace tavro::pdf_reader
