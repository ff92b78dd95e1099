/*
 * Tests when GrowingPool starts threads and what its join waits for. Promises and a latch hold
 * tasks at known points, so the checks do not depend on sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "core/support/growing_pool.hpp"

namespace tavro {
namespace {

// Blocks the caller until the task has run, which is what lets the lambda use task and done by
// reference.
void run_and_wait(GrowingPool& pool, std::function<void()> task) {
  std::promise<void> done;
  pool.post([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

TEST(GrowingPool, ThreadsStartOnlyWhenEveryStartedOneIsTaken) {
  GrowingPool pool(3);
  EXPECT_EQ(pool.started_threads(), 0u);
  run_and_wait(pool, [] {});
  EXPECT_EQ(pool.started_threads(), 1u);

  // Three tasks that can only end together need a thread each; a fourth, beyond the limit, waits
  // for one of them instead of starting a thread.
  std::latch together(3);
  std::promise<void> all_met;
  std::atomic<int> met{0};
  for (int i = 0; i < 3; ++i)
    pool.post([&] {
      together.arrive_and_wait();
      // Only the last task to get here sets the promise, since setting it twice would throw.
      if (++met == 3) all_met.set_value();
    });
  all_met.get_future().wait();
  EXPECT_EQ(pool.started_threads(), 3u);
  run_and_wait(pool, [] {});
  EXPECT_EQ(pool.started_threads(), 3u);
}

TEST(GrowingPool, JoinWaitsForWhatRunningTasksPostAndCancelsTimers) {
  std::atomic<bool> continued{false};
  std::promise<void> release;
  std::promise<void> running;
  // With one thread, the task posted from inside the running one can start only after that one
  // ends.
  GrowingPool pool(1);
  pool.after(std::chrono::hours(1), [] { ADD_FAILURE() << "a cancelled timer ran"; });
  pool.post([&] {
    running.set_value();
    release.get_future().wait();
    pool.post([&] { continued = true; });
    pool.after(std::chrono::hours(1), [] { ADD_FAILURE() << "a timer armed while joining ran"; });
  });
  // Makes sure the task is already running when join is called.
  running.get_future().wait();
  std::thread joiner([&] { pool.join(); });
  release.set_value();
  joiner.join();
  EXPECT_TRUE(continued);
}

}  // namespace
}  // namespace tavro
