// execute_http through the real command table: build/quelvar-invoke as its own process against
// the scripted peer, with an environment that holds no proxy settings unless a test adds them.
#include <gtest/gtest.h>

#include <regex>

#include "http_exec/tests/composed_request.h"
#include "peers/http_peer.h"
#include "peers/run_process.h"

namespace {

using quelvar::testing::HttpPeer;
using quelvar::testing::recorded_requests;
using Json = nlohmann::json;

Json answer(const std::string& raw) { return Json::array({{{"send", raw}}}); }

class InvokeExecuteHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = {{"PATH", "/usr/bin:/bin"}, {"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", home_.path().string()}};
  }
  quelvar::testing::Outcome invoke(const Json& request, const std::string& input = "") {
    return quelvar::testing::run({QUELVAR_INVOKE, "execute_http", Json{{"request", request}}.dump()},
                                 env_, input);
  }
  quelvar::testing::TempDir home_;
  std::map<std::string, std::string> env_;
};

TEST_F(InvokeExecuteHttp, TheRequestLeavesAsComposedAndTheReplyIsTheResponseText) {
  HttpPeer peer(Json{{"/echo", answer(quelvar::http::testing::kOddAnswer)}});
  auto outcome = invoke({{"method", "  post "},
                         {"url", "  " + peer.url("/echo?q=1") + "  "},
                         {"headers", Json::array({{{"name", "X-One"}, {"value", " a "}},
                                                  {{"name", "   "}, {"value", "x"}},
                                                  {{"name", "X-Dup"}, {"value", "1"}},
                                                  {{"name", "X-Dup"}, {"value", "2"}},
                                                  {{"name", "X-Empty"}, {"value", ""}}})},
                         {"bodyBase64", "YWJj"}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string text = outcome.last_out_line();
  EXPECT_TRUE(text.starts_with(quelvar::http::testing::kOddAnswerReplyStart)) << text;
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"("truncated":false,"timings":\{"waitMs":\d+\.\d,"downloadMs":\d+\.\d,)"
                       R"("totalMs":\d+\.\d,"protocol":"HTTP/1\.1","coarse":true\}\}$)")))
      << text;

  auto sent = recorded_requests(peer.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  quelvar::http::testing::expect_composed_request(sent[0]);
}

TEST_F(InvokeExecuteHttp, ChecksRejectWithTheirTextsAndConnectNothing) {
  HttpPeer peer(Json{{"*", answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
  struct Case {
    Json request;
    std::string text;
  };
  const std::string url = peer.url();
  for (const Case& c : std::vector<Case>{
           {{{"method", ""}, {"url", url}}, "Unsupported HTTP method \"\""},
           {{{"method", "GET"}, {"url", "ftp://127.0.0.1/"}}, "Only http and https URLs can be sent, not ftp:"},
           {{{"method", "GET"}, {"url", "example.com/x"}}, "Invalid URL: relative URL without a base"},
           {{{"method", "GET"}, {"url", "http://[::1/"}}, "Invalid URL: invalid IPv6 address"},
           {{{"method", "GET"}, {"url", url}, {"bodyBase64", "QR=="}}, "The request body is not valid base64"},
           {{{"method", "GET"}, {"url", url}, {"headers", Json::array({{{"name", "X"}, {"value", "a\r\nInjected: b"}}})}},
            "builder error"},
           {{{"method", "GET"}}, "invalid args `request` for command `execute_http`: missing field `url`"},
       }) {
    auto outcome = invoke(c.request);
    EXPECT_EQ(outcome.status, 1) << c.request.dump();
    EXPECT_EQ(outcome.err_line(), c.text) << c.request.dump();
    EXPECT_EQ(outcome.out, "") << c.request.dump();
  }
  EXPECT_TRUE(peer.connections().empty());
}

TEST_F(InvokeExecuteHttp, TwoCallsRunSideBySideAndTheQuickOneResolvesFirst) {
  HttpPeer peer(Json{{"/slow", Json::array({{{"pause_ms", 2000}},
                                            {{"send", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow"}}})},
                     {"/quick", answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nquick")}});
  Json quick = {{"request", {{"method", "GET"}, {"url", peer.url("/quick")}}}};
  auto outcome = invoke({{"method", "GET"}, {"url", peer.url("/slow")}}, "execute_http " + quick.dump() + "\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  auto first_line = outcome.out.substr(0, outcome.out.find('\n'));
  auto follow_up = Json::parse(first_line, nullptr, false);
  ASSERT_TRUE(follow_up.is_object()) << outcome.out;
  EXPECT_EQ(follow_up["command"], "execute_http");
  EXPECT_EQ(follow_up["result"]["bodyBase64"], "cXVpY2s=");
  EXPECT_EQ(Json::parse(outcome.last_out_line())["bodyBase64"], "c2xvdw==");
}

TEST_F(InvokeExecuteHttp, ProxyVariablesOfTheEnvironmentAreFollowed) {
  HttpPeer proxy(Json{{"*", answer("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied")}});
  env_["http_proxy"] = proxy.url("");
  auto outcome = invoke({{"method", "GET"}, {"url", "http://upstream.invalid/x"}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Json::parse(outcome.last_out_line())["bodyBase64"], "cHJveGllZA==");
  auto sent = recorded_requests(proxy.connections(1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request_line, "GET http://upstream.invalid/x HTTP/1.1");
}

}  // namespace
