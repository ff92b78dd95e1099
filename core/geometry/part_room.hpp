#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace tavro {

// The room to reserve for a part of a sheet's records: the bytes per point of work that the parts
// joined so far took, once known, and never less than assumed. A part is then sized once instead of
// growing by copying into fresh pages, which a sheet of long records would do several times a part.
class PartRoom {
 public:
  explicit PartRoom(std::size_t assumed_per_work) : assumed_(assumed_per_work), per_work_(assumed_per_work) {}

  // Called from any thread.
  std::size_t for_work(std::size_t work) const { return per_work_.load(std::memory_order_relaxed) * work; }

  // A part of work points took bytes; called by one thread at a time.
  void took(std::size_t work, std::size_t bytes) {
    work_ += work;
    bytes_ += bytes;
    if (work_ == 0) return;
    // A tenth more, for parts later in the sheet whose records run longer.
    const std::size_t seen = bytes_ / work_ + bytes_ / work_ / 10 + 1;
    per_work_.store(std::max(assumed_, seen), std::memory_order_relaxed);
  }

 private:
  const std::size_t assumed_;
  std::size_t work_ = 0, bytes_ = 0;
  std::atomic<std::size_t> per_work_;
};

}  // namespace tavro
