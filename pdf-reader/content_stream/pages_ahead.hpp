#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace tavro::pdf_reader {

// Maps in the pages of a list sized far ahead on a thread of its own, a few stretches ahead of the
// items written, so that the kernel's clearing of fresh pages runs beside the filling instead of in
// it. The bytes stay as they are. Without a thread to be had, the filling maps its pages itself.
class PagesAhead {
 public:
  PagesAhead(void* begin, std::size_t length);
  ~PagesAhead();
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  // True while a thread maps the pages starting at begin.
  bool maps(const void* begin) const { return mapping_.joinable() && begin == begin_; }
  // The list is written up to filled bytes from its start.
  void reach(std::size_t filled);

 private:
  void map_ahead();

  unsigned char* begin_;
  std::size_t length_;
  std::atomic<std::size_t> filled_{0};
  std::atomic<bool> stopping_{false};
  std::jthread mapping_;
};

}  // namespace tavro::pdf_reader
