// An application handle for tests: it records events, channel traffic and window requests,
// and runs main-thread work on a queue the test drains itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/ipc/app_handle.h"
#include "shell/ipc/invocation.h"

namespace quelvar::shell::testing {

class RecordingApp final : public AppHandle {
 public:
  struct ChannelEvent {
    std::string id;
    bool end = false;
    std::uint64_t index = 0;  // the message's index, or the count at the end mark
    std::string text;
  };

  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events.push_back(std::string(event) + " " + payload_json);
  }
  void post_to_main(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    main_queue_.push_back(std::move(work));
  }
  void request_window(WindowRequest request) override {
    std::lock_guard lock(mutex_);
    window_requests.push_back(request);
  }
  void channel_message(std::string_view id, std::uint64_t index, std::string text) override {
    std::lock_guard lock(mutex_);
    channel.push_back({std::string(id), false, index, std::move(text)});
  }
  void channel_end(std::string_view id, std::uint64_t count) override {
    std::lock_guard lock(mutex_);
    channel.push_back({std::string(id), true, count, {}});
  }

  // Runs what was posted to the main thread so far, on the calling thread.
  void run_main_queue() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      work.swap(main_queue_);
    }
    for (auto& item : work) item();
  }

  bool has_main_work() {
    std::lock_guard lock(mutex_);
    return !main_queue_.empty();
  }

  // Throws away what was posted, unrun, as a closing application would.
  void drop_main_queue() {
    std::deque<std::function<void()>> work;
    std::lock_guard lock(mutex_);
    work.swap(main_queue_);
  }

  std::vector<std::string> events;
  std::vector<WindowRequest> window_requests;
  std::vector<ChannelEvent> channel;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> main_queue_;
};

// Collects a call's one answer and lets the test wait for it.
class Answer {
 public:
  Resolver resolver() {
    return Resolver([this](Reply reply) {
      std::lock_guard lock(mutex_);
      replies_.push_back(std::move(reply));
      thread_ = std::this_thread::get_id();
      changed_.notify_all();
    });
  }
  Reply wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !replies_.empty(); });
    return replies_.front();
  }
  bool ready() {
    std::lock_guard lock(mutex_);
    return !replies_.empty();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return replies_.size();
  }
  std::thread::id thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Reply> replies_;
  std::thread::id thread_;
};

}  // namespace quelvar::shell::testing
