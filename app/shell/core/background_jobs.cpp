#include "app/shell/core/background_jobs.hpp"

#include <asio/post.hpp>

namespace tavro::shell {

BackgroundJobs::~BackgroundJobs() { pool_.join(); }

void BackgroundJobs::run(std::function<void()> job) { asio::post(pool_, std::move(job)); }

}  // namespace tavro::shell
