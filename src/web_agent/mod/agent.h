// The web agent's one shared object: settings, pairings, waiting requests and server state under
// one lock, the execution permits and the change notification; plus the notifier interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"
#include "web_agent/mod/async.h"
#include "web_agent/mod/random.h"
#include "web_agent/mod/records.h"

namespace quelvar::web_agent {

// The agent's side effects towards the interface. Called without the state lock held; an
// implementation must not throw.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void pairing_requested(const PendingPairing& request) = 0;
  virtual void changed() = 0;
};

// Clocks and randomness, injected so that tests can drive expiry, times and codes.
struct AgentEnvironment {
  std::function<std::chrono::steady_clock::time_point()> steady_now;
  std::function<std::uint64_t()> wall_ms;  // ms since the Unix epoch
  RandomSource random;
  // Test seam: runs at the start of every save, before it queues for the file.
  std::function<void(std::uint64_t sequence)> before_save;
};

// The real clocks and os_random(); the seam is empty.
AgentEnvironment real_environment();
// Wall-clock ms since the Unix epoch; 0 for a clock set before it.
std::uint64_t wall_clock_ms();

// The two built-in origins: production first, then staging.
const std::vector<std::string>& builtin_origins();

inline constexpr std::size_t kExecutionPermits = 16;
inline constexpr std::size_t kMaxPendingPairings = 3;
inline constexpr std::chrono::seconds kPendingLifetime{120};
inline constexpr std::uint64_t kLastUseSaveIntervalMs = 3'600'000;

inline constexpr std::string_view kTooManyPendingMessage =
    "Too many sites are waiting for approval in Quelvar Desktop. Answer them first.";
inline constexpr std::string_view kRequestExpiredMessage =
    "This approval request has expired. Send the request from the web app again.";

class Agent {
 public:
  // What the server keeps of its accept loop: asking it to stop.
  struct ServerHandle {
    std::function<void()> request_stop;
  };

  // All mutable state; touched only under the lock (see with_inner).
  struct Inner {
    AgentConfig config;
    std::vector<PendingPairing> pending;  // in arrival order
    std::optional<std::string> error;     // the last server start error
    std::map<std::string, std::pair<std::string, PairingState>> answered;  // id -> origin, answer
    std::optional<ServerHandle> server;
    std::optional<std::uint16_t> port;
    // Book-keeping of saves: the number of copies taken, and per pairing (origin, digest) the
    // last-use time in the newest copy, which decides when a last use is worth saving.
    std::uint64_t copies_taken = 0;
    std::map<std::pair<std::string, std::string>, std::uint64_t> saved_last_used;
  };

  // A copy of the settings for saving; a copy older than one already written is not written.
  struct SettingsCopy {
    std::uint64_t sequence = 0;
    AgentConfig config;
  };

  // Loads the settings from `config_path` (the defaults when it is absent or unusable).
  static std::shared_ptr<Agent> create(std::optional<std::filesystem::path> config_path,
                                       std::unique_ptr<Notifier> notifier,
                                       AgentEnvironment environment = real_environment());
  static std::shared_ptr<Agent> with_config(AgentConfig config,
                                            std::optional<std::filesystem::path> config_path,
                                            std::unique_ptr<Notifier> notifier,
                                            AgentEnvironment environment = real_environment());

  Agent(AgentConfig config, std::optional<std::filesystem::path> config_path,
        std::unique_ptr<Notifier> notifier, AgentEnvironment environment);
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Runs `work(Inner&)` under the state lock. The work must not wait, write files or notify:
  // take copies inside, act on them after.
  template <class Work>
  decltype(auto) with_inner(Work&& work) {
    std::lock_guard lock(mutex_);
    return std::forward<Work>(work)(inner_);
  }
  // Under the lock: a numbered copy of the settings for save().
  static SettingsCopy copy_settings(Inner& inner);
  // Writes the copy to the settings file; never fails towards the caller.
  void save(SettingsCopy copy);

  // Origins (the text exactly as received).
  bool is_allowed_origin(std::string_view origin);
  // Fails with "{entry} is not a web address like https://{example host}".
  support::Status set_extra_origins(const std::vector<std::string>& entries);
  void revoke_origin(std::string_view origin);
  AgentStatus status();

  // Pairing. expire_pending runs under the lock and tells whether it removed anything.
  bool expire_pending(Inner& inner) const;
  support::Result<PendingPairing> request_pairing(std::string_view origin);
  support::Status answer_pairing(std::string_view id, bool allow);
  PairingState pairing_state(std::string_view id, std::string_view origin);
  bool check_token(std::string_view origin, std::string_view token);
  void unpair_token(std::string_view origin, std::string_view token);

  const std::optional<std::filesystem::path>& config_path() const { return config_path_; }
  Notifier& notifier() { return *notifier_; }
  Semaphore& execution_permits() { return execution_permits_; }
  ChangeNotify& change_notify() { return change_notify_; }
  const AgentEnvironment& environment() const { return environment_; }

 private:
  const std::optional<std::filesystem::path> config_path_;
  const std::unique_ptr<Notifier> notifier_;
  const AgentEnvironment environment_;

  std::mutex mutex_;
  Inner inner_;

  Semaphore execution_permits_{kExecutionPermits};
  ChangeNotify change_notify_;

  // Serialises writers of the settings file; guards last_written_.
  std::mutex save_mutex_;
  std::uint64_t last_written_ = 0;
};

}  // namespace quelvar::web_agent
