#include "app/shell/core/background_jobs.hpp"

namespace tavro::shell {

BackgroundJobs::~BackgroundJobs() {
  std::list<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  for (Job& job : jobs) job.thread.join();
}

void BackgroundJobs::run(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  for (auto job = jobs_.begin(); job != jobs_.end();) {  // threads that ended are joined here
    if (*job->done) {
      job->thread.join();
      job = jobs_.erase(job);
    } else {
      ++job;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  jobs_.push_back(Job{std::thread([work = std::move(work), done] {
                        work();
                        *done = true;
                      }),
                      done});
}

}  // namespace tavro::shell
