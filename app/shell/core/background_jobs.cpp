/*
 * Posts jobs to the pool and joins it on destruction.
 */
#include "app/shell/core/background_jobs.hpp"

namespace tavro::shell {

BackgroundJobs::~BackgroundJobs() { pool_.join(); }

void BackgroundJobs::run(std::function<void()> job) { pool_.post(std::move(job)); }

}  // namespace tavro::shell
