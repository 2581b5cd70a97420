// The shared task pool on which commands and the web agent run as coroutines, and the pool of
// blocking-work threads for file work, with the texts a failed background job reports.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace quelvar::shell {

namespace asio = boost::asio;

// Run by max(2, hardware threads) threads, created on first use and never destroyed, so that
// leaving the process never tears it down under running tasks.
asio::io_context& task_pool();

// Starts a coroutine on the task pool; nobody waits for it.
template <typename Awaitable>
void spawn_task(Awaitable&& task) {
  asio::co_spawn(task_pool(), std::forward<Awaitable>(task), asio::detached);
}

asio::thread_pool& blocking_pool();

// A background job did not give its value; `what()` is the text the caller shows.
class TaskError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kJobFailedPrefix = "The background job failed: ";
inline constexpr const char* kJobCancelled = "The background job was cancelled";

namespace detail {

// Carries the job and its waiter; if the pool drops the job unrun, the destructor still
// answers the waiter, so no task waits forever.
template <typename T, typename Job, typename Handler>
struct BlockingState {
  BlockingState(Job j, Handler h) : job(std::move(j)), handler(std::move(h)) {}
  BlockingState(const BlockingState&) = delete;
  BlockingState& operator=(const BlockingState&) = delete;

  Job job;
  Handler handler;
  bool answered = false;

  void answer(std::exception_ptr error, std::optional<T> value) {
    answered = true;
    auto executor = asio::get_associated_executor(handler, task_pool().get_executor());
    asio::dispatch(executor, [handler = std::move(handler), error, value = std::move(value)]() mutable {
      std::move(handler)(error, std::move(value));
    });
  }

  ~BlockingState() {
    if (!answered) answer(std::make_exception_ptr(TaskError(kJobCancelled)), std::nullopt);
  }
};

struct Unit {};

}  // namespace detail

namespace detail {

// Hands `job` to `post` (a callable that takes a function and runs it somewhere) and gives the
// job's value to the awaiting coroutine, or the task-error texts.
template <typename Job, typename Post, typename T = std::invoke_result_t<Job&>>
asio::awaitable<T> run_job(Job job, Post post) {
  using Value = std::conditional_t<std::is_void_v<T>, Unit, T>;
  auto value = co_await asio::async_initiate<decltype(asio::use_awaitable),
                                             void(std::exception_ptr, std::optional<Value>)>(
      [post](auto handler, Job job) {
        using State = BlockingState<Value, Job, decltype(handler)>;
        auto state = std::make_shared<State>(std::move(job), std::move(handler));
        post([state]() {
          try {
            if constexpr (std::is_void_v<T>) {
              state->job();
              state->answer(nullptr, Unit{});
            } else {
              state->answer(nullptr, state->job());
            }
          } catch (const std::exception& e) {
            state->answer(std::make_exception_ptr(TaskError(std::string(kJobFailedPrefix) + e.what())),
                          std::nullopt);
          } catch (...) {
            state->answer(std::make_exception_ptr(TaskError(std::string(kJobFailedPrefix) + "unknown error")),
                          std::nullopt);
          }
        });
      },
      asio::use_awaitable, std::move(job));
  if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

}  // namespace detail

// Runs `job` on a blocking-work thread and gives its value. A job that throws rejects with
// "The background job failed: " + its message; one the pool abandons with the cancelled text.
// Give a job that captures anything as a named local (`co_await run_blocking(std::move(job))`):
// GCC 12 destroys a non-trivial temporary written inside the co_await expression twice.
template <typename Job>
auto run_blocking(Job job, asio::thread_pool& pool = blocking_pool()) {
  return detail::run_job(std::move(job), [&pool](auto work) { asio::post(pool, std::move(work)); });
}

}  // namespace quelvar::shell
