#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/support/result.hpp"

namespace tavro::app {

// Where blocking work runs. Long jobs (exports, printing, saving, conversion, signing) have threads of
// their own, and their parallel parts run in a low-priority TBB arena of their own, so a viewing call
// neither waits for a free thread behind them nor takes up a piece of their work while it waits.
enum class TaskLane { Viewing, LongJob };

// Three thread pools: the workers run command tasks, the blocking pool and the long-job pool run their
// heavy parts so that a long computation never holds a worker. A pool starts a thread only when its
// tasks need one more, so a host asked one thing at a time runs on a thread per pool it used. The
// destructor waits for every task and its continuations.
class TaskRuntime {
 public:
  TaskRuntime();
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Runs task on a worker thread. task must not throw.
  void spawn(std::function<void()> task);

  // Runs work on the lane's pool, then then() on a worker thread: with no value when work returned,
  // with the description of the failure when work threw. then must not throw.
  void run_blocking(std::function<void()> work, std::function<void(std::optional<std::string> failure)> then,
                    TaskLane lane = TaskLane::Viewing);

  // Runs task on a worker thread once the delay has passed, unless the runtime is destroyed first.
  void after(std::chrono::milliseconds delay, std::function<void()> task);

  // The same for work that gives a value.
  template <typename T>
  void run_blocking(std::function<T()> work, std::function<void(Result<T, std::string>)> then,
                    TaskLane lane = TaskLane::Viewing) {
    auto result = std::make_shared<std::optional<T>>();
    run_blocking([work = std::move(work), result] { result->emplace(work()); },
                 [then = std::move(then), result](std::optional<std::string> failure) {
                   if (failure) then(fail(std::move(*failure)));
                   else then(std::move(**result));
                 },
                 lane);
  }

 private:
  struct Pools;
  Pools& pools();

  std::once_flag pools_started_;
  std::unique_ptr<Pools> pools_;
  std::atomic<std::uint64_t> next_task_id_{1};
};

}  // namespace tavro::app
