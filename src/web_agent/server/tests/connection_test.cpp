// One connection as the server keeps it: persistent HTTP/1.1, closing when asked, the interim
// 100 Continue only after the checks, and a graceful close when a body stays unread.
#include <gtest/gtest.h>

#include "web_agent/server/tests/raw_client.h"
#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

std::string head(const std::string& line, std::uint16_t port, const std::string& more = "") {
  return line + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: " + kExtra + "\r\n" +
         more + "\r\n";
}

TEST(Connection, ServesRequestsOneAfterAnotherOnOneConnection) {
  ServedAgent served;
  RawClient client(served.port());
  for (int i = 0; i < 3; ++i) {
    client.send(head("GET /v1/hello HTTP/1.1", served.port()));
    auto reply = client.reply();
    EXPECT_EQ(reply.result_int(), 200);
    EXPECT_NE(reply.body().find(R"("paired":false)"), std::string::npos);
  }
  // Two requests sent together are answered in order.
  client.send(head("GET /v1/hello HTTP/1.1", served.port()) +
              head("GET /nothing HTTP/1.1", served.port()));
  EXPECT_EQ(client.reply().result_int(), 200);
  EXPECT_EQ(client.reply().result_int(), 404);
  // HEAD gets a head without a body, so the next reply on the connection starts cleanly.
  client.send(head("HEAD /v1/hello HTTP/1.1", served.port()) +
              head("GET /v1/hello HTTP/1.1", served.port()));
  auto to_head = client.reply(/*to_head=*/true);
  EXPECT_EQ(to_head.result_int(), 404);
  EXPECT_EQ(to_head[boost::beast::http::field::content_length], "66");
  auto after = client.reply();
  EXPECT_EQ(after.result_int(), 200);
  EXPECT_NE(after.body().find(R"("agent":"quelvar-desktop")"), std::string::npos) << after.body();
}

TEST(Connection, ClosesAfterTheReplyWhenTheRequestSaysSo) {
  ServedAgent served;
  struct Case {
    std::string line;
    std::string more;
  };
  const std::vector<Case> cases{{"GET /v1/hello HTTP/1.1", "Connection: close\r\n"},
                                {"GET /v1/hello HTTP/1.0", ""}};
  for (const auto& c : cases) {
    RawClient client(served.port());
    client.send(head(c.line, served.port(), c.more));
    EXPECT_EQ(client.reply().result_int(), 200) << c.line;
    EXPECT_TRUE(client.closed_by_server()) << c.line;
  }
  // HTTP/1.0 asking to keep the connection keeps it.
  RawClient client(served.port());
  client.send(head("GET /v1/hello HTTP/1.0", served.port(), "Connection: keep-alive\r\n"));
  EXPECT_EQ(client.reply().result_int(), 200);
  client.send(head("GET /v1/hello HTTP/1.0", served.port(), "Connection: keep-alive\r\n"));
  EXPECT_EQ(client.reply().result_int(), 200);
}

TEST(Connection, AReplyBeforeAnUnreadBodyArrivesWholeAndThenTheServerCloses) {
  ServedAgent served;
  struct Case {
    std::string line;
    std::string more;
    unsigned status;
  };
  const std::vector<Case> cases{
      {"POST /v1/execute HTTP/1.1", "Content-Length: 50000000\r\n", 401},
      {"POST /v1/execute HTTP/1.1", "Transfer-Encoding: chunked\r\n", 401},
      {"OPTIONS /v1/execute HTTP/1.1", "Content-Length: 100000\r\n", 204},
      {"GET /nothing HTTP/1.1", "Content-Length: 100000\r\n", 404},
  };
  for (const auto& c : cases) {
    RawClient client(served.port());
    client.send(head(c.line, served.port(), c.more));
    client.send(std::string(200'000, 'x'));  // part of the body; the rest never comes
    auto reply = client.reply();
    EXPECT_EQ(reply.result_int(), c.status) << c.line << c.more;
    EXPECT_TRUE(client.closed_by_server()) << c.line << c.more;
  }
  // A request outside the Host check with a body: the same.
  RawClient client(served.port());
  client.send("POST /v1/execute HTTP/1.1\r\nHost: example.com\r\nContent-Length: 9000000\r\n\r\n" +
              std::string(100'000, 'x'));
  EXPECT_EQ(client.reply().result_int(), 403);
  EXPECT_TRUE(client.closed_by_server());
}

TEST(Connection, OneHundredContinueComesOnlyAfterTheTokenAndSizeChecks) {
  ServedAgent served({}, Executors{});
  std::string token = served.pair();
  std::string body = R"({"method":"GET","url":"http://127.0.0.1:1/"})";
  std::string expect =
      "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  {
    RawClient unpaired(served.port());
    unpaired.send(head("POST /v1/execute HTTP/1.1", served.port(), expect));
    EXPECT_EQ(unpaired.read_bytes(12), "HTTP/1.1 401");
  }
  {
    RawClient too_large(served.port());
    too_large.send(head("POST /v1/execute HTTP/1.1", served.port(),
                        "Authorization: Bearer " + token +
                            "\r\nExpect: 100-continue\r\nContent-Length: 73400321\r\n"));
    EXPECT_EQ(too_large.read_bytes(12), "HTTP/1.1 413");
  }
  RawClient paired(served.port());
  paired.send(head("POST /v1/execute HTTP/1.1", served.port(),
                   "Authorization: Bearer " + token + "\r\n" + expect));
  EXPECT_EQ(paired.read_bytes(25), "HTTP/1.1 100 Continue\r\n\r\n");
  paired.send(body);
  // No executor in this build of the fixture: the route reaches it and says so.
  auto reply = paired.reply();
  EXPECT_EQ(reply.result_int(), 502);
  EXPECT_EQ(reply.body(), R"({"error":{"code":"request_failed","message":"Internal error"}})");
  paired.send(head("GET /v1/hello HTTP/1.1", served.port()));
  EXPECT_EQ(paired.reply().result_int(), 200);
}

TEST(Connection, AHeadOverItsLimitEndsTheConnection) {
  ServedAgent served;
  RawClient client(served.port());
  client.send(head("GET /v1/hello HTTP/1.1", served.port(),
                   "X-Filler: " + std::string(70 * 1024, 'a') + "\r\n"));
  EXPECT_EQ(client.reply().result_int(), 0);
  // The server goes on serving others.
  EXPECT_EQ(request(served.port(), "GET", "/v1/hello", kExtra).status, 200);
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
