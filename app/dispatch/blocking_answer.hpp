#pragma once

#include <exception>
#include <functional>
#include <string>

#include "app/dispatch/command_answer.hpp"
#include "app/dispatch/reply.hpp"
#include "app/runtime/failed_task_text.hpp"
#include "app/runtime/task_runtime.hpp"

namespace tavro::app {

// Exports, printing, saving and card signing run as long jobs; geometry and dialogs' questions do not.
constexpr TaskLane lane_of(BlockingJob job) {
  return job == BlockingJob::Geometry || job == BlockingJob::Other ? TaskLane::Viewing : TaskLane::LongJob;
}

// Runs work on the lane's pool and answers finish(its value) from a worker thread. A failed task
// answers job's failure text; finish runs in the command's own task, so it may take short locks.
template <typename T>
void answer_after_blocking(TaskRuntime& runtime, Reply reply, BlockingJob job, std::function<T()> work,
                           std::function<CommandAnswer(T)> finish, TaskLane lane) {
  runtime.run_blocking<T>(
      std::move(work),
      [reply, job, finish = std::move(finish)](Result<T, std::string> result) {
        if (!result) {
          reply.error(failed_task_text(job, result.error()));
          return;
        }
        try {
          reply(finish(std::move(result).value()));
        } catch (const std::exception& e) {
          reply.error(internal_error_text(e.what()));
        }
      },
      lane);
}

template <typename T>
void answer_after_blocking(TaskRuntime& runtime, Reply reply, BlockingJob job, std::function<T()> work,
                           std::function<CommandAnswer(T)> finish) {
  answer_after_blocking<T>(runtime, std::move(reply), job, std::move(work), std::move(finish), lane_of(job));
}

}  // namespace tavro::app
