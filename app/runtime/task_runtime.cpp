#include "app/runtime/task_runtime.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/steady_timer.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <tbb/task_arena.h>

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

// A thread pool whose threads start with its first task: a host that only answers quick questions
// never starts the blocking or long-job threads.
class LazyPool {
 public:
  explicit LazyPool(unsigned threads) : threads_(threads) {}

  asio::thread_pool& get() {
    std::call_once(once_, [this] {
      pool_.emplace(threads_);
      started_ = true;
    });
    return *pool_;
  }
  // Waits for every task; nothing when no task ever came.
  void join() {
    if (started_) pool_->join();
  }

 private:
  unsigned threads_;
  std::once_flag once_;
  std::atomic<bool> started_ = false;
  std::optional<asio::thread_pool> pool_;
};

struct TaskRuntime::Pools {
  LazyPool workers{std::max(kMinWorkerThreads, hardware_threads())};
  LazyPool blocking{std::max(kMinBlockingThreads, 2 * hardware_threads())};
  LazyPool long_jobs{kLongJobThreads};
  // Each long job's thread joins it, beside as many TBB workers as there are (one core fewer).
  tbb::task_arena long_job_arena{static_cast<int>(hardware_threads() - 1 + kLongJobThreads), kLongJobThreads,
                                 tbb::task_arena::priority::low};
  std::mutex timers_mutex;
  std::vector<std::weak_ptr<asio::steady_timer>> timers;  // cancelled on destruction, so joining ends
};

TaskRuntime::TaskRuntime() = default;

TaskRuntime::~TaskRuntime() {
  if (!pools_) return;
  {
    std::lock_guard lock(pools_->timers_mutex);
    for (const auto& weak : pools_->timers)
      if (const auto timer = weak.lock()) timer->cancel();
  }
  // Blocking work keeps the workers busy until its continuation is queued, so the workers go first.
  pools_->workers.join();
  pools_->blocking.join();
  pools_->long_jobs.join();
}

TaskRuntime::Pools& TaskRuntime::pools() {
  std::call_once(pools_started_, [this] { pools_ = std::make_unique<Pools>(); });
  return *pools_;
}

void TaskRuntime::spawn(std::function<void()> task) { asio::post(pools().workers.get(), std::move(task)); }

void TaskRuntime::after(std::chrono::milliseconds delay, std::function<void()> task) {
  Pools& started = pools();
  auto timer = std::make_shared<asio::steady_timer>(started.workers.get(), delay);
  {
    std::lock_guard lock(started.timers_mutex);
    std::erase_if(started.timers, [](const auto& weak) { return weak.expired(); });
    started.timers.push_back(timer);
  }
  timer->async_wait([timer, task = std::move(task)](const std::error_code& error) {
    if (!error) task();
  });
}

void TaskRuntime::run_blocking(std::function<void()> work, std::function<void(std::optional<std::string>)> then,
                               TaskLane lane) {
  const std::uint64_t task_id = next_task_id_.fetch_add(1);
  Pools& pools = this->pools();
  asio::thread_pool& workers = pools.workers.get();
  auto workers_busy = asio::make_work_guard(workers);
  asio::thread_pool& pool = (lane == TaskLane::LongJob ? pools.long_jobs : pools.blocking).get();
  asio::post(pool, [&pools, &workers, lane, task_id, work = std::move(work), then = std::move(then),
                    workers_busy = std::move(workers_busy)]() mutable {
    std::optional<std::string> failure;
    try {
      if (lane == TaskLane::LongJob) pools.long_job_arena.execute(work);
      else work();
    } catch (...) {
      failure = failure_description(task_id, std::current_exception());
    }
    asio::post(workers, [then = std::move(then), failure = std::move(failure)]() mutable {
      then(std::move(failure));
    });
    workers_busy.reset();
  });
}

}  // namespace tavro::app
