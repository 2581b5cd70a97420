// The pairing protocol with injected clocks and random bytes: requests, limits, answers
// collected once, expiry at 120 seconds, tokens checked against stored digests, last use.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "fixture.h"
#include "support/json_write.h"
#include "web_agent/mod/agent.h"
#include "web_agent/mod/json.h"

namespace quelvar::web_agent {
namespace {

using testing::FakeWorld;
using testing::RecordingNotifier;
using testing::TempDir;
using Kind = PairingState::Kind;
using Calls = std::vector<std::string>;

// A loopback origin with a port. Status and the settings file are expected to carry it unchanged,
// character for character.
const std::string E = "http://127.0.0.1:8080";
// One text covers a request that was replaced, one that timed out and one already answered and
// collected, so the three cases below compare against the same constant.
const std::string kExpired =
    "This approval request has expired. Send the request from the web app again.";

// Length and alphabet are both checked, so a text that is one digit short or has uppercase digits
// fails.
bool is_lower_hex(const std::string& text, std::size_t size) {
  return text.size() == size && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The digest as the sha256sum tool computes it from the token's text.
std::string sha256sum_of(const std::string& text) {
  // The text goes between single quotes in a shell command, so it must not contain a single quote;
  // the caller passes a token already checked to be hexadecimal. printf %s adds no newline, which
  // would otherwise change the digest.
  std::string command = "printf %s '" + text + "' | sha256sum";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  // sha256sum prints 64 digits and then a file name. Reading 64 bytes keeps just the digits.
  char digest[65] = {};
  std::size_t n = std::fread(digest, 1, 64, pipe);
  ::pclose(pipe);
  // A short read gives a shorter text, which then shows up as a mismatch in the caller's
  // comparison.
  return std::string(digest, n);
}

// Holds one agent with fake clocks and random bytes but a real settings file in a temporary
// directory. The save hook captures this, so the object has to stay where it was built; the atomic
// member already rules out copying.
struct Harness {
  explicit Harness(AgentConfig config = {}) {
    // The raw pointer is taken before ownership moves to the agent, so tests can still read the
    // recorded calls. It is valid while the agent keeps the notifier.
    auto owned = std::make_unique<RecordingNotifier>();
    notifier = owned.get();
    auto environment = testing::fake_environment(world);
    // Counting saves through the hook reveals a save even when the file's text would come out the
    // same.
    environment.before_save = [this](std::uint64_t) { ++saves; };
    agent = Agent::with_config(std::move(config), path, std::move(owned), environment);
  }
  // Parsing throws when the file is absent or not valid JSON, so call this after something has
  // been saved.
  nlohmann::json file() const { return nlohmann::json::parse(testing::read_file(path)); }
  // A refusal is recorded as a test failure and gives an empty record, so the calling test runs on
  // instead of reading a missing result.
  PendingPairing request(const std::string& origin) {
    auto result = agent->request_pairing(origin);
    EXPECT_TRUE(result) << (result ? "" : result.message());
    return result ? *result : PendingPairing{};
  }
  // Requests and approves a pairing for `origin`; returns its token.
  std::string pair(const std::string& origin) {
    // Reading the state hands over the approved answer, and a second read would say Expired. The
    // token therefore has to be kept from this one call.
    auto id = request(origin).id;
    EXPECT_EQ(testing::said(agent->answer_pairing(id, true)), "ok");
    return agent->pairing_state(id, origin).token;
  }

  TempDir dir;
  // The harness does not create the "config" directory, so the first save has to.
  std::filesystem::path path = dir.path() / "config" / "web-agent.json";
  // Shared with the agent's environment, so clock changes and bytes queued after construction
  // still reach the agent.
  std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
  std::atomic<int> saves = 0;
  RecordingNotifier* notifier = nullptr;
  // Declared last so that it is released first, while the counter and the world that its
  // environment uses still exist.
  std::shared_ptr<Agent> agent;
};

TEST(Pairing, RequestGivesIdAndCodeThenNotifiesThenWakes) {
  Harness h;
  // The waiter registers before the request; registering afterwards would miss the wake-up.
  auto registration = h.agent->change_notify().register_waiter();
  Calls seen;
  // Runs inside each notifier call and keeps the call's first word. "changed" has no space, so
  // find gives npos and substr returns the whole word.
  h.notifier->during_call = [&](const std::string& call) {
    // The lock is free (status takes it) and the waiter is not woken yet.
    auto status = h.agent->status();
    seen.push_back(call.substr(0, call.find(' ')) +
                   " pending=" + std::to_string(status.pending.size()) +
                   " woken=" + (registration.woken() ? "yes" : "no"));
  };
  // The queue order must match the order of drawing: sixteen bytes for the id, then four for the
  // code. The bytes become 32 hex digits, and 42 becomes "0042".
  h.world->queue({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xff});
  h.world->queue_u32(42);
  auto request = h.request(E);
  EXPECT_EQ(request.id, "000102030405060708090a0b0c0d0eff");
  EXPECT_EQ(request.code, "0042");
  EXPECT_EQ(request.origin, E);
  EXPECT_EQ(h.notifier->calls(),
            (Calls{"pairing_requested 000102030405060708090a0b0c0d0eff", "changed"}));
  EXPECT_EQ(seen, (Calls{"pairing_requested pending=1 woken=no", "changed pending=1 woken=no"}));
  EXPECT_TRUE(registration.woken());
  // Comparing the written text also fixes the key order id, origin, code.
  EXPECT_EQ(
      support::write_json(to_json(h.agent->status())["pending"]),
      R"([{"id":"000102030405060708090a0b0c0d0eff","origin":"http://127.0.0.1:8080","code":"0042"}])");

  // Reading a pending request does not use it up. Asking from another origin gives the same
  // Expired as an unknown id, so it does not reveal that the request exists.
  auto state = h.agent->pairing_state(request.id, E);
  EXPECT_EQ(state.kind, Kind::Pending);
  EXPECT_EQ(state.code, "0042");
  EXPECT_EQ(h.agent->pairing_state(request.id, "https://other.example").kind, Kind::Expired);
  // A waiting request lives in memory; nothing reaches the disk until it is approved.
  EXPECT_EQ(h.saves, 0);
  EXPECT_FALSE(std::filesystem::exists(h.path));

  // The second request draws a new id and code. 4294967295 modulo 10000 is 7295.
  h.world->queue({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  h.world->queue_u32(0xFFFFFFFFu);
  EXPECT_EQ(h.request("https://b.example").code, "7295");
}

TEST(Pairing, AtMostThreeWaitingAndANewerRequestReplacesTheOlder) {
  Harness h;
  auto a = h.request("https://a.example");
  h.request("https://b.example");
  h.request("https://c.example");
  h.notifier->clear();
  // The refusal comes before any notification, so the recorded calls stay empty.
  auto refused = h.agent->request_pairing("https://d.example");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.message(),
            "Too many sites are waiting for approval in Quelvar Desktop. Answer them first.");
  EXPECT_EQ(h.notifier->calls(), Calls{});

  auto again = h.request("https://a.example");  // replaces a's request, so the limit holds
  EXPECT_NE(again.id, a.id);
  EXPECT_EQ(h.agent->pairing_state(a.id, "https://a.example").kind, Kind::Expired);
  EXPECT_EQ(h.agent->pairing_state(again.id, "https://a.example").kind, Kind::Pending);
  EXPECT_EQ(testing::said(h.agent->answer_pairing(a.id, true)), kExpired);
  auto status = h.agent->status();
  // The replacement joins at the end instead of taking the old place: b, c, then the new a.
  ASSERT_EQ(status.pending.size(), 3u);
  EXPECT_EQ(status.pending[0].origin, "https://b.example");
  EXPECT_EQ(status.pending[2].id, again.id);
}

TEST(Pairing, AllowedAnswerIsDeliveredOnceAndOnlyToTheAskingOrigin) {
  Harness h;
  auto request = h.request(E);
  h.notifier->clear();
  auto registration = h.agent->change_notify().register_waiter();
  // The notifier is told first and waiters are woken afterwards, as with a new request.
  h.notifier->during_call = [&](const std::string&) { EXPECT_FALSE(registration.woken()); };
  // Set after the request and before the answer: createdAt is the time of approval.
  h.world->wall = 1'767'139'200'123;
  EXPECT_EQ(testing::said(h.agent->answer_pairing(request.id, true)), "ok");
  EXPECT_EQ(h.notifier->calls(), Calls{"changed"});
  EXPECT_TRUE(registration.woken());
  EXPECT_EQ(h.saves, 1);

  // A read from the wrong origin must not use up the answer; the right origin still collects it on
  // the next line.
  EXPECT_EQ(h.agent->pairing_state(request.id, "https://other.example").kind, Kind::Expired);
  auto state = h.agent->pairing_state(request.id, E);
  ASSERT_EQ(state.kind, Kind::Approved);
  // 64 digits stand for 32 bytes.
  EXPECT_TRUE(is_lower_hex(state.token, 64)) << state.token;
  EXPECT_EQ(h.agent->pairing_state(request.id, E).kind, Kind::Expired);

  auto file = h.file();
  ASSERT_EQ(file["pairings"].size(), 1u);
  EXPECT_EQ(file["pairings"][0]["origin"], E);
  // The digest comes from an outside tool, so an error in the project's own hashing cannot cancel
  // itself out here.
  EXPECT_EQ(file["pairings"][0]["tokenSha256"], sha256sum_of(state.token));
  EXPECT_EQ(file["pairings"][0]["createdAt"], 1'767'139'200'123u);
  // Zero means never used. It stays until the first successful token check.
  EXPECT_EQ(file["pairings"][0]["lastUsedAt"], 0u);
  // The plain token must not appear anywhere in the file; after delivery the asking origin has to
  // keep it.
  EXPECT_EQ(testing::read_file(h.path).find(state.token), std::string::npos);
  EXPECT_EQ(testing::said(h.agent->answer_pairing(request.id, true)), kExpired);
}

TEST(Pairing, DeniedAnswerIsDeliveredOnceAndNothingIsSaved) {
  Harness h;
  auto request = h.request(E);
  h.notifier->clear();
  EXPECT_EQ(testing::said(h.agent->answer_pairing(request.id, false)), "ok");
  EXPECT_EQ(h.notifier->calls(), Calls{"changed"});
  EXPECT_EQ(h.agent->pairing_state(request.id, E).kind, Kind::Denied);
  EXPECT_EQ(h.agent->pairing_state(request.id, E).kind, Kind::Expired);
  // A denial changes no stored setting, so there is nothing to write.
  EXPECT_EQ(h.saves, 0);
  EXPECT_FALSE(std::filesystem::exists(h.path));
  EXPECT_TRUE(h.agent->status().pairings.empty());
}

TEST(Pairing, RequestsExpireAtOneHundredTwentySeconds) {
  Harness h;
  auto early = h.request("https://a.example");
  // Starts the second request 60 seconds after the first, so that the first can expire alone.
  h.world->steady += std::chrono::seconds(60);
  auto late = h.request("https://b.example");
  h.world->steady += std::chrono::milliseconds(59'999);  // early is 119.999 s old
  EXPECT_EQ(h.agent->pairing_state(early.id, "https://a.example").kind, Kind::Pending);
  h.notifier->clear();

  h.world->steady += std::chrono::milliseconds(1);  // exactly 120 s: gone
  auto status = h.agent->status();                  // drops it without a word
  ASSERT_EQ(status.pending.size(), 1u);
  EXPECT_EQ(status.pending[0].id, late.id);
  EXPECT_EQ(h.notifier->calls(), Calls{});
  // Answering an expired request fails without a notification, since nothing changed.
  EXPECT_EQ(testing::said(h.agent->answer_pairing(early.id, true)), kExpired);
  EXPECT_EQ(h.notifier->calls(), Calls{});

  // A status read that finds an expiry announces it, with the lock released meanwhile.
  h.world->steady += std::chrono::seconds(60);
  bool lock_was_free = false;
  // Calling status from inside the notifier would hang if the agent still held its lock. The empty
  // list shows that the request was removed before the announcement.
  h.notifier->during_call = [&](const std::string&) {
    lock_was_free = h.agent->status().pending.empty();
  };
  EXPECT_EQ(h.agent->pairing_state(late.id, "https://b.example").kind, Kind::Expired);
  EXPECT_EQ(h.notifier->calls(), Calls{"changed"});
  EXPECT_TRUE(lock_was_free);
  // The request is already gone, so the second read finds nothing to drop and the count of calls
  // stays at one.
  EXPECT_EQ(h.agent->pairing_state(late.id, "https://b.example").kind, Kind::Expired);
  EXPECT_EQ(h.notifier->calls(), Calls{"changed"});
}

TEST(Tokens, CheckedAgainstTheStoredDigestForTheSameOrigin) {
  Harness h;
  auto token = h.pair(E);
  ASSERT_FALSE(token.empty());
  h.notifier->clear();
  // Pairing has already saved once, so later checks compare against this count and not against
  // zero.
  int saves = h.saves;
  // Another origin, an empty token and a token without its first digit are all rejected, and a
  // rejected check leaves the file alone.
  EXPECT_FALSE(h.agent->check_token("https://other.example", token));
  EXPECT_FALSE(h.agent->check_token(E, ""));
  EXPECT_FALSE(h.agent->check_token(E, token.substr(1)));
  EXPECT_EQ(h.saves, saves);

  h.world->wall = 1'767'140'000'000;
  EXPECT_TRUE(h.agent->check_token(E, token));
  EXPECT_EQ(h.saves, saves + 1);  // the first use of a new pairing is saved
  EXPECT_EQ(h.file()["pairings"][0]["lastUsedAt"], 1'767'140'000'000u);
  EXPECT_EQ(h.agent->status().pairings[0].last_used_at, 1'767'140'000'000u);
  // Using a token changes the last use but does not notify.
  EXPECT_EQ(h.notifier->calls(), Calls{});
}

TEST(Tokens, LastUseIsSavedOncePerHourEvenWhenUsedMoreOften) {
  Harness h;
  auto token = h.pair(E);
  std::vector<int> saved_at_minutes;
  const std::uint64_t start = h.world->wall;
  // The gap is measured from the last saved use. Minute 0 saves because nothing was saved yet,
  // minutes 10 to 50 do not, and minute 60 does, so exactly one hour is enough. Measured from the
  // newest use, the gap would stay at 10 minutes and the file would fall behind.
  for (int minute = 0; minute <= 180; minute += 10) {
    h.world->wall = start + std::uint64_t(minute) * 60'000;
    int before = h.saves;
    ASSERT_TRUE(h.agent->check_token(E, token));
    if (h.saves > before) saved_at_minutes.push_back(minute);
    // Status always shows the newest use; the file the newest saved one.
    EXPECT_EQ(h.agent->status().pairings[0].last_used_at, h.world->wall.load());
  }
  EXPECT_EQ(saved_at_minutes, (std::vector<int>{0, 60, 120, 180}));
  EXPECT_EQ(h.file()["pairings"][0]["lastUsedAt"], start + 180 * 60'000);
}

TEST(Tokens, ClockGoingBackCountsAsNoTimePassed) {
  Harness h;
  auto token = h.pair(E);
  ASSERT_TRUE(h.agent->check_token(E, token));
  int saves = h.saves;
  // Ten hours back. A plain unsigned difference would wrap to a huge number and cause a save on
  // each use.
  h.world->wall = h.world->wall - 10 * 3'600'000;
  EXPECT_TRUE(h.agent->check_token(E, token));
  EXPECT_EQ(h.saves, saves);
}

TEST(Tokens, UnpairRemovesOnlyTheMatchingPairing) {
  Harness h;
  auto token = h.pair(E);
  auto other = h.pair("https://a.example");
  h.notifier->clear();
  int saves = h.saves;
  // A wrong token, an empty one, and a valid token under another origin: none matches, so nothing
  // is saved or announced.
  h.agent->unpair_token(E, "0000");
  h.agent->unpair_token(E, "");
  h.agent->unpair_token("https://a.example", token);
  EXPECT_EQ(h.notifier->calls(), Calls{});
  EXPECT_EQ(h.saves, saves);
  EXPECT_EQ(h.agent->status().pairings.size(), 2u);

  h.agent->unpair_token(E, token);
  EXPECT_EQ(h.notifier->calls(), Calls{"changed"});
  auto status = h.agent->status();
  ASSERT_EQ(status.pairings.size(), 1u);
  EXPECT_EQ(status.pairings[0].origin, "https://a.example");
  EXPECT_EQ(h.file()["pairings"].size(), 1u);
  // The removed token stops working at once, while the other origin's token is unaffected.
  EXPECT_FALSE(h.agent->check_token(E, token));
  EXPECT_TRUE(h.agent->check_token("https://a.example", other));
}

TEST(Origins, RevokeRemovesEveryPairingOfTheOriginAndAlwaysSavesAndNotifies) {
  Harness h;
  h.pair(E);
  // The same origin is paired twice. One entry must remain after the revocation, so both of these
  // have to go.
  h.pair(E);
  h.pair("https://a.example");
  h.notifier->clear();
  h.agent->revoke_origin(E);
  EXPECT_EQ(h.notifier->calls(), Calls{"changed"});
  EXPECT_EQ(h.file()["pairings"].size(), 1u);

  // With the file removed, its return proves that revoking an origin without pairings still saves.
  std::filesystem::remove(h.path);
  h.agent->revoke_origin("https://nobody.example");
  // The calls were not cleared in between, so the list holds both announcements.
  EXPECT_EQ(h.notifier->calls(), (Calls{"changed", "changed"}));
  EXPECT_TRUE(std::filesystem::exists(h.path));
}

TEST(Origins, BuiltInOriginsAreAllowedByteForByte) {
  AgentConfig config;
  config.extra_origins = {"https://example.com"};
  Harness h(config);
  // The comparison does no normalising: a trailing slash, uppercase letters, a leading space or an
  // explicit default port each make a different origin.
  struct Row {
    const char* origin;
    bool allowed;
  } rows[] = {
      {"https://app.quelvar.example", true},  {"https://staging.quelvar.example", true},
      {"https://example.com", true},          {"https://app.quelvar.example/", false},
      {"HTTPS://APP.QUELVAR.EXAMPLE", false}, {" https://app.quelvar.example", false},
      {"https://example.com:443", false},     {"", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(h.agent->is_allowed_origin(row.origin), row.allowed) << row.origin;
}

}  // namespace
}  // namespace quelvar::web_agent
