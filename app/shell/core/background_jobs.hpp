#pragma once

#include <functional>

#include "core/support/growing_pool.hpp"

namespace tavro::shell {

// Runs slow platform work (network, downloads) off the event loop on a few threads of its own, started
// as jobs come; jobs beyond them wait their turn. The destructor waits for all of it.
class BackgroundJobs {
 public:
  // Enough for an update check, a download and the telemetry at once; a page cannot start more threads.
  static constexpr std::size_t kThreads = 4;

  BackgroundJobs() = default;
  ~BackgroundJobs();
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  void run(std::function<void()> job);

 private:
  GrowingPool pool_{kThreads};
};

}  // namespace tavro::shell
