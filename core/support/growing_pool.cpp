/*
 * Runs tasks and timers on one io_context whose threads are started on demand. Work is counted in
 * by arrive before it is queued and out by leave once its handler has run, and that count against
 * the started threads decides whether another thread starts. mutex_ guards the counts, the thread
 * list, the timers and open_.
 */
#include "core/support/growing_pool.hpp"

#include <asio/post.hpp>

namespace tavro {

GrowingPool::GrowingPool(unsigned max_threads)
    : max_threads_(max_threads), open_(asio::make_work_guard(context_)) {}

GrowingPool::~GrowingPool() { join(); }

void GrowingPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    arrive();
  }
  asio::post(context_, [this, task = std::move(task)] {
    task();
    leave();
  });
}

void GrowingPool::after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (!open_) return;  // joining: the timer would be cancelled at once
  arrive();
  auto timer = std::make_shared<asio::steady_timer>(context_, delay);
  std::erase_if(timers_, [](const auto& weak) { return weak.expired(); });
  timers_.push_back(timer);
  // The handler owns the timer, so timers_ can hold weak pointers. A cancelled timer still gets
  // here, with an error: the task is skipped but the count goes down.
  timer->async_wait([this, timer, task = std::move(task)](const std::error_code& error) {
    if (!error) task();
    leave();
  });
}

GrowingPool::Hold GrowingPool::hold() { return asio::make_work_guard(context_); }

void GrowingPool::join() {
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : timers_)
      if (const auto timer = weak.lock()) timer->cancel();
    open_.reset();
  }
  // A task still running may post another, which may start a thread: join until none is left.
  for (;;) {
    std::thread thread;
    {
      std::lock_guard lock(mutex_);
      if (threads_.empty()) return;
      thread = std::move(threads_.back());
      threads_.pop_back();
    }
    // Joined without mutex_, which the thread's remaining tasks need in leave.
    thread.join();
  }
}

unsigned GrowingPool::started_threads() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void GrowingPool::arrive() {
  // With max_threads 2, a first task starts a thread, a second arriving before it ends starts
  // another, and a third waits in the queue.
  if (pending_ >= started_ && started_ < max_threads_) {
    threads_.emplace_back([this] { context_.run(); });
    ++started_;
  }
  ++pending_;
}

void GrowingPool::leave() {
  std::lock_guard lock(mutex_);
  --pending_;
}

}  // namespace tavro
