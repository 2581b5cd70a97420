// Test fixtures of the agent: a fresh temporary directory, a notifier that records its calls,
// and clocks and random bytes that a test moves and chooses.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/result.h"
#include "web_agent/mod/agent.h"

namespace quelvar::web_agent::testing {

// "ok", or the failure's message.
inline std::string said(const support::Status& status) { return status ? "ok" : status.message(); }

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "web-agent-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Records "pairing_requested <id>" and "changed" in call order; `during_call` runs inside each
// call, so a test can look at the agent from there (its lock must be free).
class RecordingNotifier : public Notifier {
 public:
  void pairing_requested(const PendingPairing& request) override {
    record("pairing_requested " + request.id);
  }
  void changed() override { record("changed"); }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  std::function<void(const std::string& call)> during_call;

 private:
  void record(std::string call) {
    if (during_call) during_call(call);
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Clocks that only move when told, and random bytes from a queue (then a counter).
struct FakeWorld {
  std::chrono::steady_clock::time_point steady{std::chrono::hours(1000)};
  std::atomic<std::uint64_t> wall{1'767'139'200'000};  // 2025-12-31T00:00:00Z
  std::deque<unsigned char> queued;
  unsigned char counter = 0;
  std::mutex mutex;

  void queue(std::initializer_list<unsigned char> bytes) {
    std::lock_guard lock(mutex);
    queued.insert(queued.end(), bytes);
  }
  void queue_u32(std::uint32_t value) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);
    queue({bytes[0], bytes[1], bytes[2], bytes[3]});
  }
};

inline AgentEnvironment fake_environment(const std::shared_ptr<FakeWorld>& world) {
  AgentEnvironment environment;
  environment.steady_now = [world] { return world->steady; };
  environment.wall_ms = [world] { return world->wall.load(); };
  environment.random = [world](std::span<unsigned char> out) {
    std::lock_guard lock(world->mutex);
    for (auto& byte : out) {
      if (!world->queued.empty()) {
        byte = world->queued.front();
        world->queued.pop_front();
      } else {
        byte = ++world->counter;
      }
    }
  };
  return environment;
}

}  // namespace quelvar::web_agent::testing
