// The two process-wide pools. Both are leaked on purpose: static destructors must not join or
// destroy threads that may still be running tasks when the window closes.
#include "shell/tasks/task_pool.h"

#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <thread>

namespace quelvar::shell {

asio::io_context& task_pool() {
  static asio::io_context* const pool = [] {
    auto* context = new asio::io_context();
    auto* guard = new asio::executor_work_guard<asio::io_context::executor_type>(context->get_executor());
    (void)guard;
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) {
      std::thread([context] { context->run(); }).detach();
    }
    return context;
  }();
  return *pool;
}

asio::thread_pool& blocking_pool() {
  static asio::thread_pool* const pool = new asio::thread_pool(
      std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace quelvar::shell
