#pragma once

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace tavro {

// The TBB library is built without ThreadSanitizer, which so cannot see how it hands a body's data to
// a worker thread and back: every read of a sheet's pixels on a worker would be a race report, each
// suppressed only after a stack walk, and an export would take minutes. A HandOff tells it, in a
// ThreadSanitizer build (elsewhere it does nothing): each body wrapped by it sees what the caller did
// before wrapping it and what the bodies that ended before it began did; the caller sees every ended
// body after taken(). Bodies that run at the same time stay unordered, so a race between them is
// still found.
class HandOff {
 public:
  HandOff() = default;
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  template <class Body>
  auto operator()(Body body) {
    give();
    return [this, body = std::move(body)](auto&&... args) -> decltype(auto) {
      take();
      const Ended ended{*this};
      return body(std::forward<decltype(args)>(args)...);
    };
  }

  // After the algorithm (or the task group's wait) has returned.
  void taken() { take(); }

 private:
  struct Ended {
    HandOff& hand_off;
    ~Ended() { hand_off.give(); }
  };

#if defined(__SANITIZE_THREAD__)
  void give() { __tsan_release(this); }
  void take() { __tsan_acquire(this); }
#else
  void give() {}
  void take() {}
#endif
};

}  // namespace tavro
