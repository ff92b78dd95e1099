#include "pdf-reader/content_stream/pages_ahead.hpp"

#include <algorithm>
#include <system_error>

#include "core/support/map_ahead.hpp"

namespace tavro::pdf_reader {
namespace {

// Pages are mapped this many bytes at a time, at most kLead bytes past what is written, so that a
// list sized beyond what it is given takes no more memory than that.
constexpr std::size_t kStep = std::size_t{2} << 20;
constexpr std::size_t kLead = std::size_t{32} << 20;

}  // namespace

PagesAhead::PagesAhead(void* begin, std::size_t length) : begin_(static_cast<unsigned char*>(begin)), length_(length) {
  try {
    mapping_ = std::jthread([this] { map_ahead(); });
  } catch (const std::system_error&) {
    // No thread: the pages are mapped as they are first written.
  }
}

PagesAhead::~PagesAhead() {
  stopping_ = true;
  filled_.fetch_add(1);
  filled_.notify_one();
}

void PagesAhead::reach(std::size_t filled) {
  filled_ = filled;
  filled_.notify_one();
}

void PagesAhead::map_ahead() {
  std::size_t mapped = 0;
  while (mapped < length_ && !stopping_) {
    const std::size_t filled = filled_.load();
    if (mapped >= filled + kLead) {
      filled_.wait(filled);
      continue;
    }
    const std::size_t step = std::min(kStep, length_ - mapped);
    map_pages_ahead(begin_ + mapped, step);
    mapped += step;
  }
}

}  // namespace tavro::pdf_reader
