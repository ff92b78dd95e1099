#include "app/runtime/task_runtime.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <tbb/task_arena.h>

#include "core/support/growing_pool.hpp"

namespace tavro::app {
namespace {

// Commands are short; a couple of workers keep the shell responsive even on a single core.
constexpr unsigned kMinWorkerThreads = 2;
// Blocking work may wait on a card, a network or a large page: room for several at once beyond the cores.
constexpr unsigned kMinBlockingThreads = 8;
// Long jobs use every core through their arena; a few at once is all a user starts, and each holds
// pages of pixels or a whole output file in memory. Further ones wait their turn.
constexpr unsigned kLongJobThreads = 3;

unsigned hardware_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::string failure_description(std::uint64_t task_id, std::exception_ptr error) {
  std::string text = "a tarefa " + std::to_string(task_id) + " falhou";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text += ": ";
    text += e.what();
  } catch (...) {
  }
  return text;
}

}  // namespace

struct TaskRuntime::Pools {
  // Destroyed last, joining once more: blocking work that began before any worker thread posts its
  // continuation here, maybe while the other pools are joined.
  GrowingPool workers{std::max(kMinWorkerThreads, hardware_threads())};
  GrowingPool blocking{std::max(kMinBlockingThreads, 2 * hardware_threads())};
  GrowingPool long_jobs{kLongJobThreads};
  // Each long job's thread joins it, beside as many TBB workers as there are (one core fewer).
  tbb::task_arena long_job_arena{static_cast<int>(hardware_threads() - 1 + kLongJobThreads), kLongJobThreads,
                                 tbb::task_arena::priority::low};
};

TaskRuntime::TaskRuntime() = default;

TaskRuntime::~TaskRuntime() {
  if (!pools_) return;
  // Blocking work keeps the workers busy until its continuation is queued, so the workers go first.
  pools_->workers.join();
  pools_->blocking.join();
  pools_->long_jobs.join();
}

TaskRuntime::Pools& TaskRuntime::pools() {
  std::call_once(pools_started_, [this] { pools_ = std::make_unique<Pools>(); });
  return *pools_;
}

void TaskRuntime::spawn(std::function<void()> task) { pools().workers.post(std::move(task)); }

void TaskRuntime::after(std::chrono::milliseconds delay, std::function<void()> task) {
  pools().workers.after(delay, std::move(task));
}

void TaskRuntime::run_blocking(std::function<void()> work, std::function<void(std::optional<std::string>)> then,
                               TaskLane lane) {
  const std::uint64_t task_id = next_task_id_.fetch_add(1);
  Pools& pools = this->pools();
  GrowingPool& pool = lane == TaskLane::LongJob ? pools.long_jobs : pools.blocking;
  pool.post([&pools, lane, task_id, work = std::move(work), then = std::move(then),
             workers_busy = pools.workers.hold()]() mutable {
    std::optional<std::string> failure;
    try {
      if (lane == TaskLane::LongJob) pools.long_job_arena.execute(work);
      else work();
    } catch (...) {
      failure = failure_description(task_id, std::current_exception());
    }
    pools.workers.post([then = std::move(then), failure = std::move(failure)]() mutable {
      then(std::move(failure));
    });
    workers_busy.reset();
  });
}

}  // namespace tavro::app
