// The whole call against the real scripted peer: checks and their exact texts, the header layer
// on the wire, the reply text, body limit, time limits, TLS, our redirect rules and proxies.
#include "http_exec/executor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>

#include "http_exec/commands.h"
#include "http_exec/record_writers.h"
#include "http_exec/transport.h"
#include "http_exec/tests/composed_request.h"
#include "peers/http_peer.h"
#include "support/base64.h"

namespace quelvar::http {
namespace {

using quelvar::testing::HttpPeer;
using quelvar::testing::recorded_requests;
using Json = nlohmann::json;

Json answer(const std::string& raw) { return Json::array({{{"send", raw}}}); }
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

HttpRequest request(std::string method, std::string url) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  return r;
}

// A copy, so that it may be taken from the temporary outcome of execute().
HttpResponse response_of(const HttpOutcome& outcome) {
  if (!outcome) {
    ADD_FAILURE() << "the call failed: " << outcome.message();
    return {};
  }
  return *outcome;
}

std::string error_of(const HttpOutcome& outcome) {
  if (!outcome) return outcome.message();
  ADD_FAILURE() << "the call answered " << outcome->status;
  return {};
}

std::string body_of(const HttpResponse& response) {
  return support::decode_base64(response.body_base64).value_or("<not base64>");
}

class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override { quelvar::testing::clear_proxy_environment(); }
};

TEST_F(ExecutorTest, SendsTheRequestExactlyAsComposed) {
  HttpPeer peer(Json{{"/echo", answer(kOk)}});
  HttpRequest r = request("  post ", "  " + peer.url("/echo?q=1") + "  ");
  r.headers = {{"X-One", " a "}, {"   ", "x"}, {"X-Dup", "1"}, {"X-Dup", "2"}, {"X-Empty", ""}};
  r.body_base64 = "YWJj";
  EXPECT_EQ(response_of(execute(r)).status_code, 200);

  auto sent = recorded_requests(peer.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  testing::expect_composed_request(sent[0]);
}

TEST_F(ExecutorTest, ALargeBodyGoesWithoutExpectOrAFormType) {
  HttpPeer peer(Json{{"*", answer(kOk)}});
  std::string body(1536 * 1024, 'b');
  HttpRequest r = request("PUT", peer.url("/upload"));
  r.body_base64 = support::encode_base64(body);
  EXPECT_EQ(response_of(execute(r)).status_code, 200);
  auto sent = recorded_requests(peer.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].values("content-length"), std::vector<std::string>{" " + std::to_string(body.size())});
  EXPECT_FALSE(sent[0].has("expect"));
  EXPECT_FALSE(sent[0].has("content-type"));
  EXPECT_TRUE(sent[0].body == body);
}

TEST_F(ExecutorTest, OurUserAgentUnlessTheUntrimmedNameIsUserAgent) {
  HttpPeer peer(Json{{"*", answer(kOk)}});
  HttpRequest leading_blank = request("GET", peer.url());
  leading_blank.headers = {{" User-Agent", "mine"}};
  HttpRequest mixed_case = request("GET", peer.url());
  mixed_case.headers = {{"uSer-agent", "mine"}};
  response_of(execute(leading_blank));
  response_of(execute(mixed_case));
  auto sent = recorded_requests(peer.connections(2));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].values("user-agent"),
            (std::vector<std::string>{" mine", " Quelvar-Desktop/1.0.1"}));
  EXPECT_EQ(sent[1].values("user-agent"), std::vector<std::string>{" mine"});
}

TEST_F(ExecutorTest, TheReplyTextCarriesOurPhraseGroupedHeadersAndTimings) {
  HttpPeer peer(Json{{"*", answer(testing::kOddAnswer)}});
  HttpOutcome outcome = execute(request("GET", peer.url()));
  const HttpResponse& response = response_of(outcome);
  std::string text = to_ipc_text(response);
  EXPECT_TRUE(text.starts_with(testing::kOddAnswerReplyStart)) << text;
  EXPECT_TRUE(text.ends_with("\"protocol\":\"HTTP/1.1\",\"coarse\":true}}")) << text;
  EXPECT_EQ(text.find("streamStopped"), std::string::npos);
  std::regex one_decimal(R"("waitMs":\d+\.\d,"downloadMs":\d+\.\d,"totalMs":\d+\.\d,)");
  EXPECT_TRUE(std::regex_search(text, one_decimal)) << text;
  EXPECT_LE(response.timings.wait_ms, response.timings.total_ms);
  EXPECT_LE(static_cast<double>(response.duration_ms), response.timings.total_ms);
  EXPECT_FALSE(response.truncated);
}

TEST_F(ExecutorTest, InterimBlocksTrailersAndOldVersionsStayOutOfTheResult) {
  HttpPeer peer(Json{
      {"/interim", answer("HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                          "HTTP/1.1 299 Odd\r\nX-Final: 1\r\nTransfer-Encoding: chunked\r\n"
                          "Trailer: X-Late\r\n\r\n2\r\nhi\r\n0\r\nX-Late: 1\r\n\r\n")},
      {"/old", Json::array({{{"send", "HTTP/1.0 200 OK\r\nX-Old: 1\r\n\r\nfrom 1.0"}}, {{"close", true}}})},
  });
  const HttpResponse& interim = response_of(execute(request("GET", peer.url("/interim"))));
  EXPECT_EQ(interim.status, "299");
  EXPECT_EQ(body_of(interim), "hi");
  std::vector<std::string> names;
  for (const auto& h : interim.headers) names.push_back(h.name);
  EXPECT_EQ(names, (std::vector<std::string>{"x-final", "transfer-encoding", "trailer"}));

  const HttpResponse& old = response_of(execute(request("GET", peer.url("/old"))));
  EXPECT_EQ(old.timings.protocol, "HTTP/1.0");
  EXPECT_EQ(body_of(old), "from 1.0");
}

TEST_F(ExecutorTest, CallsRunSideBySideAndTheQuickOneAnswersFirst) {
  HttpPeer peer(Json{{"/slow", Json::array({{{"pause_ms", 2000}}, {{"send", kOk}}})},
                     {"/quick", answer(kOk)}});
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> answers;
  auto record = [&](std::string name) {
    return [&, name](support::Result<std::string> reply) {
      std::lock_guard guard(lock);
      answers.push_back(name + (reply ? " " + reply->substr(0, 17) : " failed: " + reply.message()));
      changed.notify_all();
    };
  };
  execute_http(request("GET", peer.url("/slow")), record("slow"));
  execute_http(request("GET", peer.url("/quick")), record("quick"));
  std::unique_lock guard(lock);
  changed.wait(guard, [&] { return answers.size() == 2; });
  EXPECT_EQ(answers, (std::vector<std::string>{"quick {\"statusCode\":200", "slow {\"statusCode\":200"}));
}

TEST_F(ExecutorTest, TheCommandAnswersTheSentenceUnchanged) {
  std::promise<support::Result<std::string>> reply;
  execute_http(request("", "http://127.0.0.1:1/"),
               [&](support::Result<std::string> r) { reply.set_value(std::move(r)); });
  auto answered = reply.get_future().get();
  ASSERT_FALSE(answered);
  EXPECT_EQ(answered.message(), "Unsupported HTTP method \"\"");
}

TEST_F(ExecutorTest, ChecksFailInOrderWithTheirTextsAndConnectNothing) {
  HttpPeer peer(Json{{"*", answer(kOk)}});
  auto with = [&](auto change) {
    HttpRequest r = request("GET", peer.url());
    change(r);
    return r;
  };
  struct Case {
    HttpRequest request;
    std::string text;
  };
  std::vector<Case> cases = {
      {with([](HttpRequest& r) { r.method = ""; }), "Unsupported HTTP method \"\""},
      {with([](HttpRequest& r) { r.method = "GE T"; }), "Unsupported HTTP method \"GE T\""},
      {with([](HttpRequest& r) { r.method = ""; r.url = "ftp://x/"; }), "Unsupported HTTP method \"\""},
      {with([](HttpRequest& r) { r.url = "ftp://127.0.0.1/"; }),
       "Only http and https URLs can be sent, not ftp:"},
      {with([](HttpRequest& r) { r.url = "example.com/x"; }), "Invalid URL: relative URL without a base"},
      {with([](HttpRequest& r) { r.url = "http://[::1/"; }), "Invalid URL: invalid IPv6 address"},
      {with([](HttpRequest& r) { r.url = "http://127.0.0.1:99999/"; }), "Invalid URL: invalid port number"},
      {with([](HttpRequest& r) { r.body_base64 = "QR=="; }), "The request body is not valid base64"},
      {with([](HttpRequest& r) { r.body_base64 = "QQ"; }), "The request body is not valid base64"},
      {with([](HttpRequest& r) { r.body_base64 = "Q Q=="; }), "The request body is not valid base64"},
      {with([](HttpRequest& r) { r.body_base64 = "QR=="; r.headers = {{"X", "a\r\nb: c"}}; }),
       "The request body is not valid base64"},
      {with([](HttpRequest& r) { r.headers = {{"X-A", "a\r\nInjected: b"}}; }), "builder error"},
      {with([](HttpRequest& r) { r.headers = {{"Bad Name", "v"}}; }), "builder error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(execute(c.request)), c.text) << c.request.method << " " << c.request.url;
  }
  // A good request afterwards is the only connection the peer ever saw.
  HttpRequest good = request("GET", peer.url("/after"));
  good.body_base64 = "QQ==";
  good.headers = {{"X-Tab", "a\tb"}};
  response_of(execute(good));
  auto sent = recorded_requests(peer.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request_line, "GET /after HTTP/1.1");
  EXPECT_EQ(sent[0].body, "A");
}

std::string pattern(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 256);
  return out;
}

TEST_F(ExecutorTest, KeepsTwentyMebibytesAndCutsTheRest) {
  auto sized = [](std::size_t n) {
    return Json::array({{{"send", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n"}},
                        {{"filler", n}}});
  };
  HttpPeer peer(Json{
      {"/exact", sized(kBodyLimit)},
      {"/over", sized(kBodyLimit + 1)},
      {"/stall", Json::array({{{"send", "HTTP/1.1 200 OK\r\n\r\n"}}, {{"filler", 30 * 1024 * 1024}},
                              {{"stall", true}}})},
  });
  const std::string full = pattern(kBodyLimit);
  HttpOutcome exact = execute(request("GET", peer.url("/exact")));
  EXPECT_FALSE(response_of(exact).truncated);
  EXPECT_TRUE(body_of(response_of(exact)) == full);

  HttpOutcome over = execute(request("GET", peer.url("/over")));
  EXPECT_TRUE(response_of(over).truncated);
  EXPECT_TRUE(body_of(response_of(over)) == full);

  HttpRequest stall = request("GET", peer.url("/stall"));
  stall.timeout_ms = 120'000;  // only the cut can end it early
  auto started = Clock::now();
  HttpOutcome stalled = execute(stall);
  EXPECT_TRUE(response_of(stalled).truncated);
  EXPECT_EQ(body_of(response_of(stalled)).size(), kBodyLimit);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(60));
  // The rest of the body is abandoned with the connection: we close it, the peer never does.
  for (const auto& connection : peer.connections(3)) EXPECT_EQ(connection.closer, "client");
}

TEST_F(ExecutorTest, TimeLimits) {
  HttpPeer silent(Json{{"*", Json::array({{{"stall", true}}})}});
  HttpRequest quick = request("GET", silent.url());
  quick.timeout_ms = 500;
  auto started = Clock::now();
  EXPECT_EQ(error_of(execute(quick)), "The request timed out");
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));

  HttpPeer late(Json{{"*", Json::array({{{"pause_ms", 200}}, {{"send", kOk}}})}});
  // 0 stands for 30 s, and a limit too far away to represent is no limit: never an instant time-out.
  for (std::uint64_t huge : {0ull, 18446744073709551615ull, 9223372036854775807ull, 9223372036854ull}) {
    HttpRequest patient = request("GET", late.url());
    patient.timeout_ms = huge;
    EXPECT_EQ(response_of(execute(patient)).status_code, 200) << huge;
  }
}

TEST_F(ExecutorTest, OneDeadlineCoversEveryHopAndTheBody) {
  HttpPeer peer(Json{
      {"/slow-body", Json::array({{{"send", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"}},
                                  {{"pause_ms", 5000}}, {{"send", "cd"}}})},
      {"/hop1", Json::array({{{"pause_ms", 400}}, {{"send", "HTTP/1.1 302 Found\r\nLocation: /hop2\r\n"
                                                             "Content-Length: 0\r\n\r\n"}}})},
      {"/hop2", Json::array({{{"pause_ms", 400}}, {{"send", kOk}}})},
  });
  for (const char* path : {"/slow-body", "/hop1"}) {
    HttpRequest r = request("GET", peer.url(path));
    r.timeout_ms = 600;  // more than any single wait, less than their sum
    EXPECT_EQ(error_of(execute(r)), "The request timed out") << path;
  }
  HttpRequest patient = request("GET", peer.url("/hop1"));
  patient.timeout_ms = 30'000;
  EXPECT_EQ(body_of(response_of(execute(patient))), "ok");
}

TEST_F(ExecutorTest, AClosedPortCannotBeConnected) {
  int port;
  {
    HttpPeer gone(Json::object());
    port = gone.port();
  }
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(error_of(execute(request("GET", url))),
            "Could not connect: error sending request for url (" + url + ")");
  // User name and password never show in the text.
  EXPECT_EQ(error_of(execute(request("GET", "http://me:secret@127.0.0.1:" + std::to_string(port)))),
            "Could not connect: error sending request for url (" + url + ")");
}

TEST_F(ExecutorTest, APeerThatAnswersNothingFailsTheSending) {
  HttpPeer peer(Json{{"*", Json::array({{{"close", true}}})}});
  EXPECT_EQ(error_of(execute(request("GET", peer.url("/x")))),
            "error sending request for url (" + peer.url("/x") + ")");
  HttpPeer cut(Json{{"*", Json::array({{{"send", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}},
                                       {{"close", true}}})}});
  EXPECT_EQ(error_of(execute(request("GET", cut.url()))), "error decoding response body");
}

TEST_F(ExecutorTest, ACompressedBodyComesBackAsSent) {
  std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x04\x00\x43\xbe\xb7\xe8\x01\x00\x00\x00", 21);
  HttpPeer peer(Json{{"*", answer("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 21\r\n\r\n" +
                                  quelvar::testing::peer_bytes(gzip))}});
  std::string body = body_of(response_of(execute(request("GET", peer.url()))));
  EXPECT_TRUE(body.starts_with("\x1f\x8b"));
  EXPECT_EQ(body, gzip);
}

TEST_F(ExecutorTest, CapitalSchemesAndIpv6LoopbackAreAccepted) {
  HttpPeer v4(Json{{"*", answer(kOk)}});
  EXPECT_EQ(response_of(execute(request("get", "HTTP://127.0.0.1:" + std::to_string(v4.port()) + "/caps")))
                .status_code,
            200);
  auto sent = recorded_requests(v4.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request_line, "GET /caps HTTP/1.1");

  std::unique_ptr<HttpPeer> peer6;
  try {
    peer6 = std::make_unique<HttpPeer>(quelvar::testing::PeerOptions{Json{{"*", answer(kOk)}}, "::1", "", "", ""});
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "this machine has no IPv6 loopback";
  }
  HttpPeer& v6 = *peer6;
  EXPECT_EQ(v6.url("/six"), "http://[::1]:" + std::to_string(v6.port()) + "/six");
  EXPECT_EQ(response_of(execute(request("GET", "http://[0:0::1]:" + std::to_string(v6.port()) + "/six")))
                .status_code,
            200);
  auto sent6 = recorded_requests(v6.connections(1));
  ASSERT_EQ(sent6.size(), 1u);
  EXPECT_EQ(sent6[0].values("Host"), std::vector<std::string>{" [::1]:" + std::to_string(v6.port())});
}

TEST_F(ExecutorTest, UserInfoBecomesBasicAuthorizationAndLeavesTheUrl) {
  HttpPeer peer(Json{{"*", answer(kOk)}});
  std::string url = "http://Al%20addin:open%3Asesame@127.0.0.1:" + std::to_string(peer.port()) + "/p";
  response_of(execute(request("GET", url)));
  auto sent = recorded_requests(peer.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request_line, "GET /p HTTP/1.1");
  EXPECT_EQ(sent[0].values("authorization"),
            std::vector<std::string>{" Basic " + support::encode_base64("Al addin:open:sesame")});
}

class TlsExecutorTest : public ExecutorTest {
 protected:
  static void SetUpTestSuite() {
    certs_ = std::make_unique<quelvar::testing::TempDir>();
    quelvar::testing::make_test_certificates(certs_->path());
  }
  static void TearDownTestSuite() { certs_.reset(); }
  void TearDown() override { unsetenv("QUELVAR_TEST_CA_FILE"); }
  static quelvar::testing::PeerOptions tls_peer(const std::string& name) {
    auto file = [](const std::string& f) { return (certs_->path() / f).string(); };
    return {Json{{"*", answer(kOk)}}, "127.0.0.1", file(name + ".pem"), file(name + ".key"), "h2,http/1.1"};
  }
  static std::string https(const HttpPeer& peer) {
    return "https://127.0.0.1:" + std::to_string(peer.port()) + "/";
  }
  static inline std::unique_ptr<quelvar::testing::TempDir> certs_;
};

TEST_F(TlsExecutorTest, CertificatesAreCheckedUnlessTheRequestSkipsIt) {
  setenv("QUELVAR_TEST_CA_FILE", (certs_->path() / "ca.pem").c_str(), 1);
  HttpPeer good(tls_peer("good"));
  EXPECT_EQ(response_of(execute(request("GET", https(good)))).status_code, 200);
  for (const char* name : {"selfsigned", "expired", "wronghost"}) {
    HttpPeer peer(tls_peer(name));
    EXPECT_EQ(error_of(execute(request("GET", https(peer)))),
              "Could not connect: error sending request for url (" + https(peer) + ")")
        << name;
    HttpRequest skipping = request("GET", https(peer));
    skipping.skip_tls_verification = true;
    EXPECT_EQ(response_of(execute(skipping)).status_code, 200) << name;
  }
}

TEST_F(TlsExecutorTest, SelfSignedWithoutTheTestCaAndOnlyHttp11Offered) {
  HttpPeer peer(tls_peer("selfsigned"));
  EXPECT_TRUE(error_of(execute(request("GET", https(peer)))).starts_with("Could not connect: "));
  HttpRequest skipping = request("GET", https(peer));
  skipping.skip_tls_verification = true;
  const HttpResponse& response = response_of(execute(skipping));
  EXPECT_EQ(response.status_code, 200);
  EXPECT_EQ(response.timings.protocol, "HTTP/1.1");
  auto connections = peer.connections(2);
  ASSERT_EQ(connections.size(), 2u);
  for (const auto& connection : connections) {
    ASSERT_TRUE(connection.alpn_offered);
    EXPECT_EQ(*connection.alpn_offered, std::vector<std::string>{"http/1.1"});
  }
}

Json redirect_to(int code, const std::string& location) {
  return answer("HTTP/1.1 " + std::to_string(code) + " Moved\r\nLocation: " + location +
                "\r\nContent-Length: 0\r\n\r\n");
}

TEST_F(ExecutorTest, DisabledRedirectsAnswerTheRedirectItself) {
  HttpPeer peer(Json{{"/moved", answer("HTTP/1.1 302 Elsewhere\r\nLocation: /next\r\n"
                                       "Content-Length: 4\r\n\r\nbody")},
                     {"/next", answer(kOk)}});
  HttpRequest r = request("GET", peer.url("/moved"));
  r.disable_redirects = true;
  HttpOutcome outcome = execute(r);
  const HttpResponse& response = response_of(outcome);
  EXPECT_EQ(response.status, "302 Found");
  ASSERT_FALSE(response.headers.empty());
  EXPECT_EQ(response.headers[0].name, "location");
  EXPECT_EQ(response.headers[0].value, "/next");
  EXPECT_EQ(body_of(response), "body");
  EXPECT_EQ(recorded_requests(peer.connections(1)).size(), 1u);
}

TEST_F(ExecutorTest, FollowsTenRedirectsButNotEleven) {
  Json script = Json::object();
  for (int i = 0; i <= 10; ++i) script["/c/" + std::to_string(i)] = redirect_to(302, "/c/" + std::to_string(i + 1));
  script["/c/11"] = answer(kOk);
  HttpPeer peer(script);
  const HttpResponse& ten = response_of(execute(request("GET", peer.url("/c/1"))));
  EXPECT_EQ(ten.status_code, 200);
  EXPECT_EQ(body_of(ten), "ok");
  EXPECT_EQ(error_of(execute(request("GET", peer.url("/c/0")))),
            "Too many redirects: error following redirect for url (" + peer.url("/c/10") + ")");
}

TEST_F(ExecutorTest, OnlyTheFiveRedirectCodesWithALocationAreFollowed) {
  HttpPeer peer(Json{{"/300", redirect_to(300, "/final")}, {"/304", redirect_to(304, "/final")},
                     {"/305", redirect_to(305, "/final")},
                     {"/none", answer("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n")},
                     {"/bad", redirect_to(302, "http://[::1/")}, {"/ftp", redirect_to(301, "ftp://x/")},
                     {"/bytes", redirect_to(307, quelvar::testing::peer_bytes("/\xff"))},
                     {"/final", answer(kOk)}});
  for (auto [path, code] : std::vector<std::pair<std::string, int>>{
           {"/300", 300}, {"/304", 304}, {"/305", 305}, {"/none", 302}}) {
    EXPECT_EQ(response_of(execute(request("GET", peer.url(path)))).status_code, code) << path;
  }
  for (const char* path : {"/bad", "/ftp", "/bytes"}) {
    EXPECT_EQ(error_of(execute(request("GET", peer.url(path)))),
              "Too many redirects: error following redirect for url (" + peer.url(path) + ")");
  }
}

TEST_F(ExecutorTest, RedirectsChangeMethodAndBodyByTheirCode) {
  struct Case {
    std::string method;
    int code;
    std::string next_method;
    bool body_kept;
  };
  std::vector<Case> cases;
  for (int code : {301, 302, 303, 307, 308}) {
    bool keeps = code == 307 || code == 308;
    cases.push_back({"POST", code, keeps ? "POST" : "GET", keeps});
    cases.push_back({"PUT", code, code == 303 ? "GET" : "PUT", code != 303});
    cases.push_back({"DELETE", code, code == 303 ? "GET" : "DELETE", code != 303});
    cases.push_back({"HEAD", code, "HEAD", false});
  }
  Json script = Json::object();
  auto base = [](const Case& c) { return "/" + c.method + "/" + std::to_string(c.code); };
  for (const Case& c : cases) {
    script[base(c) + "/start"] = redirect_to(c.code, base(c) + "/final");
    script[base(c) + "/final"] =
        answer(c.method == "HEAD" ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n" : kOk);
  }
  HttpPeer peer(script);
  for (const Case& c : cases) {
    HttpRequest r = request(c.method, peer.url(base(c) + "/start"));
    r.headers = {{"Content-Type", "text/plain"}, {"Content-Encoding", "identity"}};
    if (c.method != "HEAD") r.body_base64 = "YWJj";
    EXPECT_EQ(response_of(execute(r)).status_code, 200) << base(c);
  }
  // Each call is two connections: a followed hop's connection ends at its head.
  auto sent = recorded_requests(peer.connections(2 * cases.size()));
  for (const Case& c : cases) {
    std::string label = base(c);
    auto final_hop = std::find_if(sent.begin(), sent.end(), [&](const auto& s) {
      return s.request_line.find(" " + label + "/final ") != std::string::npos;
    });
    ASSERT_NE(final_hop, sent.end()) << label;
    EXPECT_EQ(final_hop->request_line, c.next_method + " " + label + "/final HTTP/1.1");
    EXPECT_EQ(final_hop->body, c.body_kept ? "abc" : "") << label;
    for (const char* name : {"content-length", "content-type", "content-encoding"}) {
      bool expected = c.body_kept || (c.method == "HEAD" && std::string(name) != "content-length");
      EXPECT_EQ(final_hop->has(name), expected) << label << " " << name;
    }
  }
}

TEST_F(ExecutorTest, AnotherHostOrPortDropsCredentialsForTheRestOfTheChain) {
  HttpPeer a_late(Json{{"/back", answer(kOk)}});
  HttpPeer other(Json{{"/b1", redirect_to(302, "/b2")},
                      {"/b2", redirect_to(307, a_late.url("/back"))}});
  HttpPeer a(Json{{"/start", redirect_to(302, "/same")},
                  {"/same", redirect_to(302, other.url("/b1"))}});
  HttpRequest r = request("GET", a.url("/start"));
  r.headers = {{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"Cookie2", "c=2"},
               {"Proxy-Authorization", "Basic x"}, {"WWW-Authenticate", "w"}, {"X-Keep", "k"}};
  EXPECT_EQ(response_of(execute(r)).status_code, 200);
  auto at_a = recorded_requests(a.connections(2));
  auto at_other = recorded_requests(other.connections(2));
  auto at_a_late = recorded_requests(a_late.connections(1));
  ASSERT_EQ(at_a.size(), 2u);
  ASSERT_EQ(at_other.size(), 2u);
  ASSERT_EQ(at_a_late.size(), 1u);
  const char* sensitive[] = {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"};
  for (const auto& sent : at_a) {
    for (const char* name : sensitive) EXPECT_TRUE(sent.has(name)) << sent.request_line << " " << name;
  }
  for (const auto* list : {&at_other, &at_a_late}) {
    for (const auto& sent : *list) {
      for (const char* name : sensitive) EXPECT_FALSE(sent.has(name)) << sent.request_line << " " << name;
      EXPECT_EQ(sent.values("x-keep"), std::vector<std::string>{" k"});
    }
  }
}

TEST_F(ExecutorTest, FollowedHopsCarryTheRefererOfThePreviousUrl) {
  HttpPeer peer(Json{{"/start", redirect_to(302, "/next#there")}, {"/next", redirect_to(303, "/last")},
                     {"/last", answer(kOk)}});
  std::string start = "http://me:pw@127.0.0.1:" + std::to_string(peer.port()) + "/start?x=1#frag";
  HttpRequest r = request("GET", start);
  r.headers = {{"Referer", "http://mine.example/"}};
  EXPECT_EQ(response_of(execute(r)).status_code, 200);
  auto sent = recorded_requests(peer.connections(3));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].values("referer"), std::vector<std::string>{" http://mine.example/"});
  EXPECT_EQ(sent[1].values("referer"), std::vector<std::string>{" " + peer.url("/start?x=1")});
  EXPECT_EQ(sent[2].values("referer"), std::vector<std::string>{" " + peer.url("/next")});
}

TEST_F(ExecutorTest, ProxiesFollowTheEnvironment) {
  HttpPeer proxy(Json{{"*", answer("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied")}});
  HttpPeer target(Json{{"*", answer(kOk)}});
  setenv("http_proxy", proxy.url("").c_str(), 1);
  const HttpResponse& upstream = response_of(execute(request("GET", "http://upstream.invalid/x")));
  EXPECT_EQ(body_of(upstream), "proxied");
  const HttpResponse& loopback = response_of(execute(request("GET", target.url("/y"))));
  EXPECT_EQ(body_of(loopback), "proxied");
  setenv("no_proxy", "127.0.0.1", 1);
  const HttpResponse& direct = response_of(execute(request("GET", target.url("/z"))));
  EXPECT_EQ(body_of(direct), "ok");
  quelvar::testing::clear_proxy_environment();

  auto via_proxy = recorded_requests(proxy.connections(2));
  ASSERT_EQ(via_proxy.size(), 2u);
  EXPECT_EQ(via_proxy[0].request_line, "GET http://upstream.invalid/x HTTP/1.1");
  EXPECT_EQ(via_proxy[1].request_line, "GET " + target.url("/y") + " HTTP/1.1");
  auto direct_sent = recorded_requests(target.connections(1));
  ASSERT_EQ(direct_sent.size(), 1u);
  EXPECT_EQ(direct_sent[0].request_line, "GET /z HTTP/1.1");
}

TEST_F(TlsExecutorTest, HttpsThroughAProxyTunnelKeepsTheProxysHeadOutOfTheResult) {
  HttpPeer target(tls_peer("selfsigned"));
  HttpPeer proxy(Json::object());
  HttpPeer refusing(Json{{"CONNECT", answer("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")}});
  HttpRequest r = request("GET", https(target));
  r.skip_tls_verification = true;

  setenv("https_proxy", proxy.url("").c_str(), 1);
  const HttpResponse& tunnelled = response_of(execute(r));
  setenv("https_proxy", refusing.url("").c_str(), 1);
  std::string refused = error_of(execute(r));
  quelvar::testing::clear_proxy_environment();

  EXPECT_EQ(tunnelled.status_code, 200);
  EXPECT_EQ(body_of(tunnelled), "ok");
  for (const auto& header : tunnelled.headers) EXPECT_NE(header.name, "x-proxy");
  auto connects = recorded_requests(proxy.connections(1));
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].request_line, "CONNECT 127.0.0.1:" + std::to_string(target.port()) + " HTTP/1.1");
  EXPECT_EQ(refused, "Could not connect: error sending request for url (" + https(target) + ")");
}

TEST_F(TlsExecutorTest, NoRefererFromHttpsToHttp) {
  HttpPeer plain(Json{{"/next", answer(kOk)}});
  auto options = tls_peer("selfsigned");
  options.script = Json{{"/start", redirect_to(302, plain.url("/next"))}};
  HttpPeer secure(options);
  HttpRequest r = request("GET", https(secure) + "start");
  r.skip_tls_verification = true;
  EXPECT_EQ(response_of(execute(r)).status_code, 200);
  auto sent = recorded_requests(plain.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].has("referer"));
}

}  // namespace
}  // namespace quelvar::http
