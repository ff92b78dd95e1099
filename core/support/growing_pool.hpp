#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

namespace tavro {

// Up to max_threads threads that run posted tasks. A thread starts only when a task or a timer arrives
// while every started thread already has one, so a pool never asked anything has no thread and a pool
// asked one thing at a time has one. Started threads stay until join.
class GrowingPool {
 public:
  // Keeps join waiting while it lives: for work elsewhere whose continuation is posted here.
  using Hold = asio::executor_work_guard<asio::io_context::executor_type>;

  explicit GrowingPool(unsigned max_threads);
  ~GrowingPool();
  GrowingPool(const GrowingPool&) = delete;
  GrowingPool& operator=(const GrowingPool&) = delete;

  // Runs task on a pool thread. task must not throw.
  void post(std::function<void()> task);
  // Runs task on a pool thread once the delay has passed, unless join comes first.
  void after(std::chrono::milliseconds delay, std::function<void()> task);
  Hold hold();
  // Cancels the timers, waits for every task (and those they post) and ends the threads.
  void join();

  unsigned started_threads() const;

 private:
  // One task or timer more; starts a thread when every started one has its own. Called with mutex_ held.
  void arrive();
  void leave();

  const unsigned max_threads_;
  asio::io_context context_;
  std::optional<Hold> open_;  // the threads wait for tasks until join
  mutable std::mutex mutex_;
  unsigned pending_ = 0;  // tasks and timers posted and not yet done
  unsigned started_ = 0;
  std::vector<std::thread> threads_;  // started and not yet joined
  std::vector<std::weak_ptr<asio::steady_timer>> timers_;
};

}  // namespace tavro
