// The web agent's records: the persisted settings with their pairings, waiting pairing
// requests, the answer state of a request, and the status that the interface shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelvar::web_agent {

// One approved site. The token itself is never kept, only the digest of its text.
struct Pairing {
  std::string origin;              // exactly as the site sent it
  std::string token_sha256;        // 64 lowercase hexadecimal digits
  std::uint64_t created_at = 0;    // ms since the Unix epoch
  std::uint64_t last_used_at = 0;  // ms since the Unix epoch; 0 means never
};

// The content of "web-agent.json".
struct AgentConfig {
  bool enabled = true;
  std::vector<std::string> extra_origins;  // normalised, no duplicates, no built-in origins
  std::vector<Pairing> pairings;
};

// A pairing request waiting for the user.
struct PendingPairing {
  std::string id;                                 // 32 lowercase hexadecimal digits
  std::string origin;                             // the asking site's origin
  std::string code;                               // 4 decimal digits
  std::chrono::steady_clock::time_point created;  // not serialised; drives the expiry
};

// A pairing as the interface sees it, without the token digest.
struct PairingView {
  std::string origin;
  std::uint64_t created_at = 0;
  std::uint64_t last_used_at = 0;
};

struct AgentStatus {
  bool enabled = true;
  std::optional<std::uint16_t> port;  // null while no server listens
  std::optional<std::string> error;   // the last start error
  std::vector<std::string> builtin_origins;
  std::vector<std::string> extra_origins;
  std::vector<PairingView> pairings;
  std::vector<PendingPairing> pending;
};

// The answer state of one pairing request id, as the asking site reads it.
struct PairingState {
  enum class Kind { Pending, Approved, Denied, Expired };
  Kind kind = Kind::Expired;
  std::string code;   // Pending: the approval code
  std::string token;  // Approved: the bearer token
};

}  // namespace quelvar::web_agent
