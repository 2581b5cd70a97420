// The pools with real threads: values, failures and abandoned jobs reach the waiting task.
#include <gtest/gtest.h>

#include <boost/asio/use_future.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "shell/tasks/task_pool.h"

namespace quelvar::shell {
namespace {

// Coroutines take what they use as parameters: a capturing lambda's closure would be gone
// by the time the coroutine resumes.

asio::awaitable<std::pair<int, std::thread::id>> value_and_thread() {
  co_return co_await run_blocking([] { return std::pair{42, std::this_thread::get_id()}; });
}

asio::awaitable<std::string> failure_text() {
  try {
    co_await run_blocking([]() -> int { throw std::runtime_error("disk full"); });
  } catch (const TaskError& e) {
    co_return e.what();
  }
  co_return "no error";
}

asio::awaitable<std::string> outcome_of_void_job(std::atomic<bool>* ran, asio::thread_pool* pool) {
  try {
    co_await run_blocking([ran] { *ran = true; }, *pool);
  } catch (const TaskError& e) {
    co_return e.what();
  }
  co_return "ran";
}

// A job that owns heap memory: it must be moved through once and destroyed once.
asio::awaitable<std::string> owning_job(std::string text) {
  auto job = [text = std::move(text)] { return text + "!"; };
  co_return co_await run_blocking(std::move(job));
}

asio::awaitable<int> meet(std::promise<void>* mine, std::shared_future<void> other, int value) {
  mine->set_value();
  other.wait();
  co_return value;
}

TEST(RunBlocking, GivesTheJobsValueOnAnotherThread) {
  const auto [value, job_thread] =
      asio::co_spawn(task_pool(), value_and_thread(), asio::use_future).get();
  EXPECT_EQ(value, 42);
  EXPECT_NE(job_thread, std::this_thread::get_id());
}

TEST(RunBlocking, ReportsFailuresWithTheTaskErrorTexts) {
  EXPECT_EQ(asio::co_spawn(task_pool(), failure_text(), asio::use_future).get(),
            "The background job failed: disk full");
}

TEST(RunBlocking, AJobThatOwnsItsDataGivesItBack) {
  const std::string text(200, 'x');
  EXPECT_EQ(asio::co_spawn(task_pool(), owning_job(text), asio::use_future).get(), text + "!");
}

TEST(RunBlocking, VoidJobsComplete) {
  std::atomic<bool> ran = false;
  EXPECT_EQ(asio::co_spawn(task_pool(), outcome_of_void_job(&ran, &blocking_pool()), asio::use_future).get(),
            "ran");
  EXPECT_TRUE(ran);
}

TEST(RunBlocking, AJobAbandonedByAStoppedPoolIsCancelled) {
  auto pool = std::make_unique<asio::thread_pool>(1);
  std::promise<void> release;
  auto released = release.get_future().share();
  asio::post(*pool, [released] { released.wait(); });  // occupies the only thread

  // The waiting task runs on a context this thread drives, so we know when it has queued its job.
  asio::io_context context;
  std::atomic<bool> ran = false;
  auto outcome = asio::co_spawn(context, outcome_of_void_job(&ran, pool.get()), asio::use_future);
  context.poll();  // up to the co_await: the job now waits behind the blocker

  pool->stop();
  release.set_value();
  pool->join();
  pool.reset();  // destroys the job it never ran
  context.run();
  EXPECT_FALSE(ran);
  EXPECT_EQ(outcome.get(), "The background job was cancelled");
}

TEST(TaskPool, RunsTasksConcurrently) {
  // Two tasks that each wait for the other can only finish when both run at the same time.
  std::promise<void> a_started, b_started;
  auto a = a_started.get_future().share();
  auto b = b_started.get_future().share();
  auto first = asio::co_spawn(task_pool(), meet(&a_started, b, 1), asio::use_future);
  auto second = asio::co_spawn(task_pool(), meet(&b_started, a, 2), asio::use_future);
  EXPECT_EQ(first.get() + second.get(), 3);
}

}  // namespace
}  // namespace quelvar::shell
