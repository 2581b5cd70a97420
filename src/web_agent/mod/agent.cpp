// The agent object: construction, origin checks, revocation, status, and the pairing protocol
// with tokens. Every notification, save and wake happens after the lock is released.
#include "web_agent/mod/agent.h"

#include <algorithm>

#include "web_agent/mod/build_config.h"

namespace quelvar::web_agent {
namespace {

// Keeps the agent's pairings and the requests that lead to them. A request waits in `pending`
// until answer_pairing moves its result to `answered`, where pairing_state hands it out once; an
// approval also adds a pairing that check_token later matches by digest. Methods that alter the
// settings take a numbered copy under the lock and pass it to save() afterwards. Each such copy
// also refreshes `saved_last_used`, against which check_token decides whether a new last use is
// worth writing.
void remember_saved_last_use(Agent::Inner& inner) {
  inner.saved_last_used.clear();
  // The first of several equal pairings is the one that token checks update.
  for (const auto& pairing : inner.config.pairings) {
    inner.saved_last_used.emplace(std::pair(pairing.origin, pairing.token_sha256),
                                  pairing.last_used_at);
  }
}

bool is_builtin_origin(std::string_view origin) {
  return origin == build::kProductionOrigin || origin == build::kStagingOrigin;
}

}  // namespace

AgentEnvironment real_environment() {
  AgentEnvironment environment;
  environment.steady_now = [] { return std::chrono::steady_clock::now(); };
  environment.wall_ms = wall_clock_ms;
  environment.random = os_random();
  return environment;
}

std::uint64_t wall_clock_ms() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock before the epoch gives a negative count, which the cast alone would wrap to a huge
  // time.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

const std::vector<std::string>& builtin_origins() {
  static const std::vector<std::string> origins{build::kProductionOrigin, build::kStagingOrigin};
  return origins;
}

Agent::Agent(AgentConfig config, std::optional<std::filesystem::path> config_path,
             std::unique_ptr<Notifier> notifier, AgentEnvironment environment)
    : config_path_(std::move(config_path)),
      notifier_(std::move(notifier)),
      environment_(std::move(environment)) {
  inner_.config = std::move(config);
  // Starts from the times in the given settings; with an empty map the first check of each pairing
  // would count from 0 and force a save.
  remember_saved_last_use(inner_);
}

std::shared_ptr<Agent> Agent::with_config(AgentConfig config,
                                          std::optional<std::filesystem::path> config_path,
                                          std::unique_ptr<Notifier> notifier,
                                          AgentEnvironment environment) {
  return std::make_shared<Agent>(std::move(config), std::move(config_path), std::move(notifier),
                                 std::move(environment));
}

Agent::SettingsCopy Agent::copy_settings(Inner& inner) {
  // The times count as saved once the copy is taken, not once it is written, so checks arriving
  // during the write do not each take another copy.
  remember_saved_last_use(inner);
  // Incremented before use: the first copy is number 1, above the initial 0 of `last_written_`.
  return SettingsCopy{++inner.copies_taken, inner.config};
}

bool Agent::is_allowed_origin(std::string_view origin) {
  // The built-in origins never change, so they are answered without taking the lock.
  if (is_builtin_origin(origin)) return true;
  return with_inner([&](Inner& inner) {
    const auto& extra = inner.config.extra_origins;
    return std::find(extra.begin(), extra.end(), origin) != extra.end();
  });
}

void Agent::revoke_origin(std::string_view origin) {
  auto copy = with_inner([&](Inner& inner) {
    // Drops every pairing of the origin, whichever token it holds. Unlike unpair_token, the save
    // and the notification follow even when nothing matched.
    std::erase_if(inner.config.pairings, [&](const Pairing& p) { return p.origin == origin; });
    return copy_settings(inner);
  });
  save(std::move(copy));
  notifier_->changed();
}

AgentStatus Agent::status() {
  return with_inner([&](Inner& inner) {
    expire_pending(inner);
    AgentStatus status;
    status.enabled = inner.config.enabled;
    status.port = inner.port;
    status.error = inner.error;
    status.builtin_origins = builtin_origins();
    status.extra_origins = inner.config.extra_origins;
    for (const auto& p : inner.config.pairings) {
      // The view leaves out the token digest, so it does not reach the status.
      status.pairings.push_back(PairingView{p.origin, p.created_at, p.last_used_at});
    }
    status.pending = inner.pending;
    return status;
  });
}

bool Agent::expire_pending(Inner& inner) const {
  auto now = environment_.steady_now();
  auto removed = std::erase_if(inner.pending, [&](const PendingPairing& request) {
    // Measured on the steady clock, so setting the system time neither shortens nor extends a
    // request. One created at 0 s is still there at 119 s and goes at 120 s.
    return now - request.created >= kPendingLifetime;
  });
  return removed > 0;
}

support::Result<PendingPairing> Agent::request_pairing(std::string_view origin) {
  auto request = with_inner([&](Inner& inner) -> std::optional<PendingPairing> {
    expire_pending(inner);
    // Done before the limit is checked, so a site asking again replaces its own request. With
    // three waiting, one of them from this origin, two remain and the new one fits; a fourth
    // origin is refused. The replaced id can no longer be answered.
    std::erase_if(inner.pending, [&](const PendingPairing& p) { return p.origin == origin; });
    if (inner.pending.size() >= kMaxPendingPairings) return std::nullopt;
    PendingPairing made;
    made.id = random_hex(16, environment_.random);
    made.origin = std::string(origin);
    made.code = random_approval_code(environment_.random);
    made.created = environment_.steady_now();
    inner.pending.push_back(made);
    return made;
  });
  if (!request) return support::Failure{std::string(kTooManyPendingMessage)};
  notifier_->pairing_requested(*request);
  notifier_->changed();
  change_notify_.wake_all();
  return std::move(*request);
}

support::Status Agent::answer_pairing(std::string_view id, bool allow) {
  enum class Outcome { expired, allowed, denied };
  std::optional<SettingsCopy> copy;
  auto outcome = with_inner([&](Inner& inner) {
    expire_pending(inner);
    auto it = std::find_if(inner.pending.begin(), inner.pending.end(),
                           [&](const PendingPairing& p) { return p.id == id; });
    if (it == inner.pending.end()) return Outcome::expired;
    PendingPairing request = std::move(*it);
    // Found and removed under one lock, so of two answers to the same id only the first counts;
    // the second reports the request as expired.
    inner.pending.erase(it);
    PairingState answer;
    if (allow) {
      answer.kind = PairingState::Kind::Approved;
      answer.token = random_hex(32, environment_.random);
      // Only the digest enters the settings; the token itself stays in the answer. It must be
      // hashed here, before the answer is moved into the map. The last use of 0 makes the first
      // successful check save at once under a normal clock.
      inner.config.pairings.push_back(
          Pairing{request.origin, sha256_hex(answer.token), environment_.wall_ms(), 0});
    } else {
      answer.kind = PairingState::Kind::Denied;
    }
    inner.answered.insert_or_assign(request.id, std::pair(request.origin, std::move(answer)));
    // A denial leaves the settings as they were, so there is nothing to save.
    if (allow) copy = copy_settings(inner);
    return allow ? Outcome::allowed : Outcome::denied;
  });
  if (outcome == Outcome::expired) return support::Failure{std::string(kRequestExpiredMessage)};
  if (copy) save(std::move(*copy));
  notifier_->changed();
  // The answer was stored under the lock before this wake, so a woken waiter that calls
  // pairing_state can find it.
  change_notify_.wake_all();
  return {};
}

PairingState Agent::pairing_state(std::string_view id, std::string_view origin) {
  // Locked by hand rather than through with_inner, because the lock has to be dropped midway.
  // Nothing read before that gap is used after it; both searches start afresh.
  std::unique_lock lock(mutex_);
  if (expire_pending(inner_)) {
    // The expiry is announced, with the lock released around the notification.
    lock.unlock();
    notifier_->changed();
    lock.lock();
  }
  for (const auto& request : inner_.pending) {
    if (request.id == id && request.origin == origin) {
      return PairingState{PairingState::Kind::Pending, request.code, {}};
    }
  }
  auto it = inner_.answered.find(std::string(id));
  // A wrong origin gets the same empty state as an unknown id, and the answer stays for the origin
  // that asked.
  if (it == inner_.answered.end() || it->second.first != origin) return PairingState{};
  PairingState answer = std::move(it->second.second);
  // An answer is given out once: a repeated call with the same id no longer gets the token.
  inner_.answered.erase(it);
  return answer;
}

bool Agent::check_token(std::string_view origin, std::string_view token) {
  if (token.empty()) return false;
  auto digest = sha256_hex(token);
  auto now = environment_.wall_ms();
  std::optional<SettingsCopy> copy;
  bool found = with_inner([&](Inner& inner) {
    auto& pairings = inner.config.pairings;
    auto it = std::find_if(pairings.begin(), pairings.end(), [&](const Pairing& p) {
      return p.origin == origin && p.token_sha256 == digest;
    });
    if (it == pairings.end()) return false;
    // Set in memory on each successful check, and before the copy below, so that a saved copy
    // carries this use.
    it->last_used_at = now;
    // Compared with the time last saved, not the previous check, so that a site used more
    // often than hourly still gets its last use written once an hour.
    std::uint64_t saved = 0;
    if (auto s = inner.saved_last_used.find(std::pair(it->origin, it->token_sha256));
        s != inner.saved_last_used.end()) {
      saved = s->second;
    }
    // If the clock was set back, say now 5,000 and saved 9,000, this gives 0; plain subtraction
    // would wrap and force a save.
    std::uint64_t elapsed = now > saved ? now - saved : 0;
    // With 10,000,000 saved, a check at 13,599,999 writes nothing and one at 13,600,000 takes a
    // copy.
    if (elapsed >= kLastUseSaveIntervalMs) copy = copy_settings(inner);
    return true;
  });
  if (copy) save(std::move(*copy));
  return found;
}

void Agent::unpair_token(std::string_view origin, std::string_view token) {
  auto digest = sha256_hex(token);
  auto copy = with_inner([&](Inner& inner) -> std::optional<SettingsCopy> {
    auto removed = std::erase_if(inner.config.pairings, [&](const Pairing& p) {
      return p.origin == origin && p.token_sha256 == digest;
    });
    // An unknown token, or one paired under another origin, ends here with no save and no
    // notification.
    if (removed == 0) return std::nullopt;
    return copy_settings(inner);
  });
  if (!copy) return;
  save(std::move(*copy));
  notifier_->changed();
}

}  // namespace quelvar::web_agent
