// The pairing routes through curl: asking, the long poll on an answer, collecting the token once,
// using it, and unpairing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>

#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the pairing id that the other tests poll and answer by. The checks are EXPECT because
// ASSERT needs a void function; a reply without JSON or without the id still ends the test, as
// parse() or at() throws. The pattern must match the whole body, so it also fixes the key order
// and the absence of blanks.
std::string ask(ServedAgent& served, const std::string& origin = kExtra) {
  auto reply = request(served.port(), "POST", "/v1/pair", origin);
  EXPECT_EQ(reply.status, 200) << reply.raw;
  EXPECT_TRUE(std::regex_match(
      reply.body,
      std::regex(R"(\{"code":"[0-9]{4}","expiresInMs":120000,"pairingId":"[0-9a-f]{32}"\})")))
      << reply.body;
  return nlohmann::json::parse(reply.body).at("pairingId").get<std::string>();
}

TEST(Pairing, AskingNotifiesThenALongPollAnswersSoonAfterTheApproval) {
  ServedAgent served;
  // Cleared so that the exact comparison below sees just the calls made by asking, in their order.
  served.notifier().clear();
  std::string id = ask(served);
  EXPECT_EQ(served.notifier().calls(),
            (std::vector<std::string>{"pairing_requested " + id, "changed"}));

  // The request blocks until curl ends, so it runs on its own thread. The arrival time is taken
  // there too, right after the reply, so a late get() cannot inflate the measured delay.
  auto waiting = std::async(std::launch::async, [&] {
    auto reply = request(served.port(), "GET", "/v1/pair/" + id + "?wait=1", kExtra);
    return std::pair(reply, Clock::now());
  });
  // The poll is registered once the agent sees a waiter; then the answer comes.
  while (served.agent().change_notify().registered() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // With the poll already registered, the approval has to wake it; an approval that came before
  // the poll would be found on its first read and prove nothing about waking.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(served.agent().answer_pairing(id, true));
  // Taken after answer_pairing returns, so the reply may already have arrived and the difference
  // be negative, which still passes.
  auto answered_at = Clock::now();
  auto [reply, received_at] = waiting.get();
  EXPECT_TRUE(
      std::regex_match(reply.body, std::regex(R"(\{"status":"approved","token":"[0-9a-f]{64}"\})")))
      << reply.body;
  // A lost wake would show only at the next re-read, 5 s later.
  EXPECT_LT(received_at - answered_at, std::chrono::milliseconds(2500));

  // The first approved reply used up the pairing: a second read of the same id no longer yields
  // the token. An empty id, next, reads the same as an unknown one.
  EXPECT_EQ(request(served.port(), "GET", "/v1/pair/" + id, kExtra).body,
            R"({"status":"expired"})");
  EXPECT_EQ(request(served.port(), "GET", "/v1/pair/", kExtra).body, R"({"status":"expired"})");
}

TEST(Pairing, StatesReadByIdAndOriginWithEveryLeadingPrefixStripped) {
  ServedAgent served;
  std::string id = ask(served);
  // ask() returns just the id, so the code comes from the agent's own state; index 0 is the single
  // request pending here.
  std::string code = served.agent().status().pending.at(0).code;
  std::string pending = R"({"code":")" + code + R"(","status":"pending"})";
  struct Case {
    std::string path;
    std::string origin;
    std::string body;
  };
  // All rows read the same request, so they also rely on a pending read leaving it in place. In
  // the fifth row two prefixes go and "v1/pair/<id>" remains; without its leading slash it is no
  // prefix, so it is looked up as an id and not found.
  const std::vector<Case> cases{
      {"/v1/pair/" + id, kExtra, pending},
      {"/v1/pair//v1/pair/" + id, kExtra, pending},  // every leading prefix goes
      {"/v1/pair//v1/pair//v1/pair/" + id, kExtra, pending},
      {"/v1/pair/v1/pair/" + id, kExtra, R"({"status":"expired"})"},  // "v1/pair/..." stays
      {"/v1/pair//v1/pair/v1/pair/" + id, kExtra, R"({"status":"expired"})"},
      {"/v1/pair/" + id + "?wait=10", kExtra, pending},  // no wait: answers at once
      {"/v1/pair/" + id + "?await=1", kExtra, pending},
      {"/v1/pair/" + id, kBuiltin, R"({"status":"expired"})"},  // another origin's id
      {"/v1/pair/" + id + "x", kExtra, R"({"status":"expired"})"},
  };
  for (const auto& c : cases) {
    // A row that waited by mistake would be cut off after 4 s without a reply, leaving status 0
    // instead of 200.
    auto reply = request(served.port(), "GET", c.path, c.origin, {"--max-time", "4"});
    EXPECT_EQ(reply.status, 200) << c.path << reply.raw;
    EXPECT_EQ(reply.body, c.body) << c.path;
  }
}

TEST(Pairing, AStatusRequestWaitsOnlyForAQueryPartOfExactlyWaitIsOne) {
  ServedAgent served;
  std::string id = ask(served);
  // "wait=1" counts as a whole part between "&" signs, wherever it stands, unlike the "wait=10"
  // and "await=1" of the test above.
  auto waiting = std::async(std::launch::async, [&] {
    return request(served.port(), "GET", "/v1/pair/" + id + "?a=b&wait=1", kExtra);
  });
  while (served.agent().change_notify().registered() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(served.agent().answer_pairing(id, false));
  EXPECT_EQ(waiting.get().body, R"({"status":"denied"})");
  // A denial, like a token, is delivered once.
  EXPECT_EQ(request(served.port(), "GET", "/v1/pair/" + id, kExtra).body,
            R"({"status":"expired"})");
}

TEST(Pairing, AStopWakesAWaitingPollWithExpired) {
  ServedAgent served;
  std::string id = ask(served);
  auto waiting = std::async(std::launch::async, [&] {
    // The limit of 20 s is shorter than an unanswered poll lasts, so a poll that merely ran to its
    // deadline could not pass for one woken by the stop.
    return request(served.port(), "GET", "/v1/pair/" + id + "?wait=1", kExtra,
                   {"--max-time", "20"});
  });
  while (served.agent().change_notify().registered() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  served.stop();
  EXPECT_EQ(waiting.get().body, R"({"status":"expired"})");
  // The agent outlives its server, so it can still be asked; the stop has dropped the request, and
  // a late approval fails.
  EXPECT_EQ(served.agent().answer_pairing(id, true).message(), kRequestExpiredMessage);
}

TEST(Pairing, AnUnansweredPollGivesPendingAfterItsDeadline) {
  ServedAgent served;
  std::string id = ask(served);
  auto started = Clock::now();
  auto reply =
      request(served.port(), "GET", "/v1/pair/" + id + "?wait=1", kExtra, {"--max-time", "60"});
  auto waited = Clock::now() - started;
  EXPECT_EQ(nlohmann::json::parse(reply.body).at("status"), "pending") << reply.raw;
  // The clock starts before curl does, so process start-up can only lengthen the measured wait.
  EXPECT_GE(waited, std::chrono::seconds(24));
}

TEST(Pairing, TooManySitesWaitingIsRefusedWithTheAgentsText) {
  AgentConfig config;
  config.extra_origins = {"https://a.example", "https://b.example", "https://c.example"};
  ServedAgent served(config);
  for (const char* origin : {"https://a.example", "https://b.example", "https://c.example"})
    ask(served, origin);
  // kExtra is a fourth origin, which ServedAgent adds to the configured ones, so the refusal comes
  // from the three requests waiting and not from an unknown origin.
  auto refused = request(served.port(), "POST", "/v1/pair", kExtra);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(
      refused.body,
      R"({"error":{"code":"pairing_limit","message":"Too many sites are waiting for approval in Quelvar Desktop. Answer them first."}})");
  // Without this header on the error reply, a browser would keep the message from the page.
  EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), kExtra);
}

TEST(Pairing, TheTokenPairsOnlyItsOriginWithTheExactBearerForm) {
  ServedAgent served;
  std::string token = served.pair();
  // Hello answers unpaired callers too, so the "paired" field, not the status, tells whether the
  // token was accepted.
  auto paired = [&](const std::string& origin, const std::string& authorization) {
    auto reply = request(served.port(), "GET", "/v1/hello", origin, {"-H", authorization});
    return nlohmann::json::parse(reply.body).at("paired").get<bool>();
  };
  struct Case {
    std::string origin;
    std::string authorization;
    bool paired;
  };
  const std::vector<Case> cases{
      {kExtra, "Authorization: Bearer " + token, true},
      {kExtra, "Authorization: Bearer   " + token + "  ", true},  // blanks around the token
      {kBuiltin, "Authorization: Bearer " + token, false},
      {kExtra, "authorization: bearer " + token, false},
      {kExtra, "Authorization: BEARER " + token, false},
      {kExtra, "Authorization: Bearer" + token, false},
      {kExtra, "Authorization: " + token, false},
      {kExtra, "Authorization: Bearer " + token + "\x80", false},
      {kExtra, "Authorization: Bearer " + token.substr(1), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paired(c.origin, c.authorization), c.paired) << c.authorization;

  // Unpairing with an unknown token also reports ok, so the next check is what shows that the real
  // pairing survived.
  auto other =
      request(served.port(), "DELETE", "/v1/pair", kExtra, {"-H", "Authorization: Bearer nothing"});
  EXPECT_EQ(other.body, R"({"ok":true})");
  EXPECT_TRUE(paired(kExtra, "Authorization: Bearer " + token));
  auto unpaired = request(served.port(), "DELETE", "/v1/pair", kExtra,
                          {"-H", "Authorization: Bearer " + token});
  EXPECT_EQ(unpaired.status, 200);
  EXPECT_EQ(unpaired.body, R"({"ok":true})");
  EXPECT_FALSE(paired(kExtra, "Authorization: Bearer " + token));
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
