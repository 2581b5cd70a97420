// local_model_list and local_model_chat through the real command table: build/quelvar-invoke
// as its own process against the scripted peer as a fake model server (and as a proxy).
#include <gtest/gtest.h>

#include "peers/http_peer.h"
#include "peers/run_process.h"

namespace {

using quelvar::testing::HttpPeer;
using quelvar::testing::Outcome;
using quelvar::testing::recorded_requests;
using quelvar::testing::RecordedRequest;
using Json = nlohmann::json;

// One whole reply with a JSON (or any) body.
Json reply(const std::string& status, const std::string& body) {
  return Json::array({{{"send", "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body}}});
}
Json replies(std::vector<Json> lists) { return Json{{"replies", lists}}; }

const std::string kUnreachable = "Could not reach the local model. Is Ollama or LM Studio running?";

class InvokeLocalModel : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = {{"PATH", "/usr/bin:/bin"}, {"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", home_.path().string()}};
  }
  Outcome invoke(const std::string& command, const Json& args) {
    return quelvar::testing::run({QUELVAR_INVOKE, command, args.dump()}, env_);
  }
  Outcome list(const std::string& base) { return invoke("local_model_list", {{"baseUrl", base}}); }
  Outcome chat(const Json& request) { return invoke("local_model_chat", {{"request", request}}); }
  std::vector<RecordedRequest> requests(const HttpPeer& peer, std::size_t at_least) {
    return recorded_requests(peer.connections(at_least));
  }

  quelvar::testing::TempDir home_;
  std::map<std::string, std::string> env_;
};

TEST_F(InvokeLocalModel, ListAsksForModelsWithoutUserAgentAndSortsTheStringIds) {
  HttpPeer peer(Json{{"/v1/models",
                      reply("200 OK", R"({"data":[{"id":"b"},{"id":"a"},{"name":"x"},{"id":5},{"id":"a"}]})")}});
  auto outcome = list("http://127.0.0.1:" + std::to_string(peer.port()) + "/v1///");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"(["a","a","b"])");
  auto sent = requests(peer, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request_line, "GET /v1/models HTTP/1.1");
  EXPECT_FALSE(sent[0].has("user-agent"));
  EXPECT_EQ(sent[0].values("Accept"), std::vector<std::string>{" */*"});
}

TEST_F(InvokeLocalModel, ListOfAnythingButADataArrayIsEmpty) {
  for (const std::string body : {R"({})", R"({"data":{"id":"a"}})", R"([{"id":"a"}])", R"("x")"}) {
    HttpPeer peer(Json{{"/models", reply("200 OK", body)}});
    auto outcome = list(peer.url("/"));
    ASSERT_EQ(outcome.status, 0) << body << outcome.err;
    EXPECT_EQ(outcome.last_out_line(), "[]") << body;
  }
}

TEST_F(InvokeLocalModel, BaseChecksSendNothingAndAnyCaseOfLocalhostReachesTheServer) {
  HttpPeer peer(Json{{"*", reply("200 OK", R"({"data":[{"id":"m"}]})")}});
  struct Case {
    std::string base;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"http://192.168.1.5:11434/v1", "Local models must run on this computer (localhost or 127.0.0.1)."},
           {"ftp://localhost/v1", "The local model URL must start with http:// or https://"},
           {"localhost:11434", "The local model URL must start with http:// or https://"},
           {"127.0.0.1:11434", "Invalid local model URL: relative URL without a base"},
       }) {
    auto outcome = list(c.base);
    EXPECT_EQ(outcome.status, 1) << c.base;
    EXPECT_EQ(outcome.err_line(), c.text) << c.base;
    auto chatted = chat({{"baseUrl", c.base}, {"model", "m"}, {"prompt", "p"}});
    EXPECT_EQ(chatted.err_line(), c.text) << c.base;
  }
  EXPECT_TRUE(peer.connections().empty());

  auto outcome = list("HTTP://LOCALHOST:" + std::to_string(peer.port()) + "/v1");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"(["m"])");
  auto sent = requests(peer, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request_line, "GET /v1/models HTTP/1.1");
}

TEST_F(InvokeLocalModel, RefusedFormatsFallBackToSchemaThenNone) {
  const std::string refused = R"({"error":{"message":"response_format json_object is not supported"}})";
  HttpPeer peer(Json{{"/v1/chat/completions",
                      replies({reply("400 Bad Request", refused), reply("400 Bad Request", refused),
                               reply("200 OK", R"({"choices":[{"message":{"content":"ok"}}]})")})}});
  auto outcome = chat({{"baseUrl", peer.url("/v1")},
                       {"model", " m1 "},
                       {"system", "   "},
                       {"prompt", "hi"},
                       {"json", true},
                       {"jsonSchema", R"({"type":"object"})"}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"({"text":"ok","model":"m1"})");

  auto sent = requests(peer, 3);
  ASSERT_EQ(sent.size(), 3u);
  const std::string start = R"({"model":"m1","messages":[{"role":"user","content":"hi"}],"stream":false,"temperature":0.2)";
  const std::vector<std::string> bodies = {
      start + R"(,"response_format":{"type":"json_object"}})",
      start + R"(,"response_format":{"type":"json_schema","json_schema":{"name":"answer","schema":{"type":"object"}}}})",
      start + "}"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].request_line, "POST /v1/chat/completions HTTP/1.1");
    EXPECT_EQ(sent[i].values("Content-Type"), std::vector<std::string>{" application/json"});
    EXPECT_FALSE(sent[i].has("expect"));
    EXPECT_FALSE(sent[i].has("user-agent"));
    EXPECT_EQ(sent[i].body, bodies[i]);
  }
  // A new client per attempt: every request on a connection of its own.
  EXPECT_EQ(peer.connections(3).size(), 3u);
}

TEST_F(InvokeLocalModel, JsonFalseSendsOneRequestWithSystemAndTheServersModel) {
  HttpPeer peer(Json{{"/v1/chat/completions",
                      reply("200 OK", R"({"model":"llama:7b","choices":[{"message":{"content":""}}]})")}});
  auto outcome = chat(Json::array({peer.url("/v1/"), "m", " be brief ", "", false, R"({"type":"object"})"}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"({"text":"","model":"llama:7b"})");
  auto sent = requests(peer, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"model":"m","messages":[{"role":"system","content":" be brief "},)"
                          R"({"role":"user","content":""}],"stream":false,"temperature":0.2})");
}

TEST_F(InvokeLocalModel, FailuresEndAfterOneRequestWithTheirSentences) {
  struct Case {
    Json answer;
    std::string text;
  };
  const std::string big(262'145, ' ');
  for (const Case& c : std::vector<Case>{
           {reply("500 Internal Server Error", R"({"error":{"message":"boom"}})"),
            "The local model answered 500 Internal Server Error: boom"},
           {reply("400 Bad Request", R"({"error":{"message":"model not found"}})"),
            "The local model answered 400 Bad Request: model not found"},
           {reply("404 Not Found", R"({"error":"model not found"})"),
            "The local model answered 404 Not Found: model not found"},
           {reply("404 Not Found", R"({"error":{"code":1}})"), "The local model answered 404 Not Found: request failed"},
           {reply("422 Unprocessable Entity", R"({"error":{"message":5},"message":"x"})"),
            "The local model answered 422 Unprocessable Entity: request failed"},
           {reply("599 Odd", R"({"error":"json_object"})"), "The local model answered 599 <unknown status code>: json_object"},
           {reply("200 OK", "<html>"), "The local model answered 200 OK with something that is not JSON."},
           {reply("400 Bad Request", "response_format refused"),
            "The local model answered 400 Bad Request with something that is not JSON."},
           {reply("200 OK", R"({"choices":[]})"), "The local model's answer has no message."},
           {reply("200 OK", R"({"choices":[{"message":{"content":5}}]})"), "The local model's answer has no message."},
           {reply("200 OK", big), "The local model's answer is too large."},
           {reply("301 Moved Permanently", R"({"error":"moved"})"), "The local model answered 301 Moved Permanently: moved"},
       }) {
    HttpPeer peer(Json{{"/chat/completions", c.answer}});
    auto outcome = chat({{"baseUrl", peer.url("/")}, {"model", "m"}, {"prompt", "p"}, {"json", true}});
    EXPECT_EQ(outcome.status, 1) << c.text;
    EXPECT_EQ(outcome.err_line(), c.text);
    EXPECT_EQ(recorded_requests(peer.connections(1)).size(), 1u) << c.text;
  }
}

TEST_F(InvokeLocalModel, ExactlyTheLimitIsFine) {
  std::string body = R"({"choices":[{"message":{"content":"ok"}}]})";
  body += std::string(262'144 - body.size(), ' ');
  HttpPeer peer(Json{{"/chat/completions", reply("200 OK", body)}});
  auto outcome = chat({{"baseUrl", peer.url("/")}, {"model", "m"}, {"prompt", "p"}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"({"text":"ok","model":"m"})");
}

TEST_F(InvokeLocalModel, NothingListeningAndABlankModel) {
  std::string free_port;
  {
    HttpPeer gone(Json{{"*", Json::array({{{"close", true}}})}});
    free_port = std::to_string(gone.port());
  }
  auto listed = list("http://127.0.0.1:" + free_port + "/v1");
  EXPECT_EQ(listed.err_line(), kUnreachable);
  auto chatted = chat({{"baseUrl", "http://localhost:" + free_port + "/v1"}, {"model", "m"}, {"prompt", "p"},
                       {"json", true}});
  EXPECT_EQ(chatted.err_line(), kUnreachable);

  HttpPeer peer(Json{{"*", reply("200 OK", "{}")}});
  auto blank = chat({{"baseUrl", peer.url("/v1")}, {"model", " \u3000 "}, {"prompt", "p"}});
  EXPECT_EQ(blank.err_line(), "Pick a local model first.");
  EXPECT_TRUE(peer.connections().empty());
}

// A reply that never comes is a sending failure: no other format is tried after it.
TEST_F(InvokeLocalModel, NoReplyEndsAtOnceWithTheClientsOwnText) {
  HttpPeer peer(Json{{"*", Json::array({{{"close", true}}})}});
  const std::string url = peer.url("/v1/chat/completions");
  auto outcome = chat({{"baseUrl", peer.url("/v1")}, {"model", "m"}, {"prompt", "p"}, {"json", true},
                       {"jsonSchema", "{}"}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err_line(), "error sending request for url (" + url + ")");
  EXPECT_EQ(peer.connections(1).size(), 1u);
}

// Certificates are checked against the default trust (here the test CA stands in for it).
TEST_F(InvokeLocalModel, HttpsChecksTheServersCertificate) {
  quelvar::testing::TempDir certs;
  quelvar::testing::make_test_certificates(certs.path());
  auto tls_peer = [&](const std::string& name) {
    quelvar::testing::PeerOptions options;
    options.script = Json{{"/v1/models", reply("200 OK", R"({"data":[{"id":"tls"}]})")}};
    options.cert_file = (certs.path() / (name + ".pem")).string();
    options.key_file = (certs.path() / (name + ".key")).string();
    return std::make_unique<HttpPeer>(options);
  };
  env_["QUELVAR_TEST_CA_FILE"] = (certs.path() / "ca.pem").string();
  auto good = tls_peer("good");
  auto listed = list("https://127.0.0.1:" + std::to_string(good->port()) + "/v1");
  EXPECT_EQ(listed.last_out_line(), R"(["tls"])") << listed.err;
  auto self_signed = tls_peer("selfsigned");
  auto refused = list("https://127.0.0.1:" + std::to_string(self_signed->port()) + "/v1");
  EXPECT_EQ(refused.err_line(), kUnreachable);
}

TEST_F(InvokeLocalModel, AProxyInTheEnvironmentIsNeverUsed) {
  HttpPeer proxy(Json{{"*", reply("200 OK", R"({"data":[{"id":"from-proxy"}]})")}});
  HttpPeer server(Json{{"/v1/models", reply("200 OK", R"({"data":[{"id":"direct"}]})")},
                       {"/v1/chat/completions", reply("200 OK", R"({"choices":[{"message":{"content":"direct"}}]})")}});
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) env_[name] = proxy.url("/");
  auto listed = list(server.url("/v1"));
  EXPECT_EQ(listed.last_out_line(), R"(["direct"])") << listed.err;
  auto chatted = chat({{"baseUrl", server.url("/v1")}, {"model", "m"}, {"prompt", "p"}});
  EXPECT_EQ(chatted.last_out_line(), R"({"text":"direct","model":"m"})") << chatted.err;
  EXPECT_EQ(recorded_requests(server.connections(2)).size(), 2u);
  EXPECT_TRUE(proxy.connections().empty());
}

}  // namespace
