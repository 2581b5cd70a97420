// Work that must run on the main thread (window and web-view calls), awaited from a task.
#pragma once

#include <utility>

#include "shell/ipc/app_handle.h"
#include "shell/tasks/task_pool.h"

namespace quelvar::shell {

// Runs `job` on the main thread through `app` and gives its value to the awaiting task. A job
// that throws, or one the application drops unrun, rejects with the task-error texts. Pass a
// capturing job as a named local, as for run_blocking.
template <typename Job>
auto run_on_main(AppHandle& app, Job job) {
  return detail::run_job(std::move(job), [&app](auto work) { app.post_to_main(std::move(work)); });
}

}  // namespace quelvar::shell
