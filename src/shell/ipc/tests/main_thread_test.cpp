// Main-thread work awaited from a task: the value comes back, failures and dropped work give
// the task-error texts. The test thread plays the main loop.
#include <gtest/gtest.h>

#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "shell/ipc/main_thread.h"
#include "shell/ipc/tests/recording_app.h"

namespace quelvar::shell {
namespace {

using testing::RecordingApp;

// The id is read inside the job, so it tells where the job ran, not where the coroutine resumed.
asio::awaitable<std::thread::id> thread_of_main_work(AppHandle* app) {
  auto job = [] { return std::this_thread::get_id(); };
  co_return co_await run_on_main(*app, std::move(job));
}

// Turns a TaskError into its text; another exception would pass into the future and be rethrown by
// get().
asio::awaitable<std::string> outcome_of(AppHandle* app, bool fail) {
  try {
    auto job = [fail] {
      if (fail) throw std::runtime_error("no window");
      return 1;
    };
    co_await run_on_main(*app, std::move(job));
  } catch (const TaskError& e) {
    co_return e.what();
  }
  co_return "ran";
}

// A plain get() would block for good, since the posted job runs only when this thread drains the
// queue.
template <class T>
T serve_main_until_ready(RecordingApp& app, std::future<T>& future) {
  while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) app.run_main_queue();
  return future.get();
}

TEST(RunOnMain, RunsOnTheMainThreadAndGivesItsValue) {
  RecordingApp app;
  auto future = asio::co_spawn(task_pool(), thread_of_main_work(&app), asio::use_future);
  EXPECT_EQ(serve_main_until_ready(app, future), std::this_thread::get_id());
}

TEST(RunOnMain, FailuresAndDroppedWorkReject) {
  RecordingApp app;
  auto failed = asio::co_spawn(task_pool(), outcome_of(&app, true), asio::use_future);
  EXPECT_EQ(serve_main_until_ready(app, failed), "The background job failed: no window");

  // The job must be posted before the queue is dropped; dropping too early would discard nothing
  // and leave the job waiting unrun, with get() blocked. Afterwards get() can wait directly, as
  // destroying the job is what rejects the task.
  auto dropped = asio::co_spawn(task_pool(), outcome_of(&app, false), asio::use_future);
  while (!app.has_main_work()) std::this_thread::yield();
  app.drop_main_queue();
  EXPECT_EQ(dropped.get(), "The background job was cancelled");
}

}  // namespace
}  // namespace quelvar::shell
