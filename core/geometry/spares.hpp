#pragma once

#include <mutex>
#include <vector>

namespace tavro {

// Buffers given back once used, to be filled again on any thread: the parts of a sheet then reuse a
// few buffers instead of each taking fresh pages, which the kernel must clear first.
template <typename Buffer>
class Spares {
 public:
  // A buffer given back, emptied, or a new one when there is none.
  Buffer take() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return Buffer();
    Buffer buffer = std::move(spares_.back());
    spares_.pop_back();
    return buffer;
  }
  void give(Buffer buffer) {
    std::lock_guard lock(mutex_);
    spares_.push_back(std::move(buffer));
  }

 private:
  std::mutex mutex_;
  std::vector<Buffer> spares_;
};

}  // namespace tavro
