#pragma once

#include <cstddef>

namespace tavro::pdf_reader {

// How much one page may ask of the interpreter before it stops, keeping what it drew.
struct WorkBudget {
  std::size_t operations = 20'000'000;  // a page asking for more would run for minutes
  std::size_t primitives = 4'000'000;   // far beyond any drawing; bounds the page's memory
  std::size_t form_runs = 100'000;      // forms drawing forms many times over multiply without end
};

}  // namespace tavro::pdf_reader
