// The checks every request passes, through curl: Host, Origin, the preflight, the route table,
// and the exact replies with their headers in order.
#include <gtest/gtest.h>

#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

// These are complete reply bodies, compared byte for byte. The hello text includes the feature
// list and version, so a change to either must be made here too.
const std::string kBadHost =
    R"({"error":{"code":"bad_host","message":"Requests to the Quelvar agent must use 127.0.0.1."}})";
const std::string kForbidden =
    R"({"error":{"code":"forbidden_origin","message":"This site may not use Quelvar Desktop."}})";
const std::string kNotFound =
    R"({"error":{"code":"not_found","message":"Unknown agent endpoint."}})";
const std::string kHelloUnpaired =
    R"({"agent":"quelvar-desktop","features":["http","grpc","sse"],"paired":false,"protocol":1,"version":"1.0.1"})";

// Takes at most count names. Without the min, resize would pad a short reply with empty names;
// with it the list stays short and the comparison shows what is missing.
std::vector<std::string> first_names(const CurlReply& reply, std::size_t count) {
  auto names = reply.header_names();
  names.resize(std::min(count, names.size()));
  return names;
}

TEST(Checks, HelloHasTheExactBodyAndItsHeadersInOrder) {
  ServedAgent served;
  auto reply = request(served.port(), "GET", "/v1/hello", kBuiltin);
  EXPECT_EQ(reply.status, 200) << reply.raw;
  EXPECT_EQ(reply.body, kHelloUnpaired);
  // Only the first four names are fixed, in this order; headers after them do not affect the test.
  EXPECT_EQ(first_names(reply, 4),
            (std::vector<std::string>{"Content-Type", "Cache-Control", "Vary",
                                      "Access-Control-Allow-Origin"}));
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(reply.header("Cache-Control"), "no-store");
  EXPECT_EQ(reply.header("Vary"), "Origin");
  EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), kBuiltin);
}

TEST(Checks, HostMustNameLoopbackWithTheRealPort) {
  ServedAgent served;
  const auto port = served.port();
  const std::string p = std::to_string(port);
  struct Case {
    std::string host;
    int status;
  };
  const std::vector<Case> cases{
      {"127.0.0.1:" + p, 200},
      {"LOCALHOST:" + p, 200},
      {"localhost:" + p, 200},
      {"Localhost:" + p, 200},
      {"127.0.0.1", 403},
      {"127.0.0.1:" + std::to_string(port + 1), 403},
      {"[::1]:" + p, 403},
      {"127.0.0.1:" + p + " ", 200},  // curl trims the blank itself: the value arrives as above
      {"127.0.0.1.:" + p, 403},
      {"example.com:" + p, 403},
      {"127.0.0.1:0" + p, 403},
  };
  for (const auto& c : cases) {
    // Host is passed by hand here because it is what varies. Origin is an allowed one in each
    // case, so the status depends on Host alone.
    auto reply = curl(port, "/v1/hello",
                      {"-H", "Host: " + c.host, "-H", std::string("Origin: ") + kBuiltin});
    EXPECT_EQ(reply.status, c.status) << c.host << "\n" << reply.raw;
    if (c.status == 403) {
      EXPECT_EQ(reply.body, kBadHost) << c.host;
      // The origin was allowed, yet the header is absent: a bad Host is refused without any CORS
      // grant, so a browser would not let the page read this reply.
      EXPECT_FALSE(reply.header("Access-Control-Allow-Origin")) << c.host;
    }
  }
  // A byte outside visible ASCII in Host.
  auto odd =
      curl(port, "/v1/hello",
           {"-H", "Host: 127.0.0.1:" + p + "\x80", "-H", std::string("Origin: ") + kBuiltin});
  EXPECT_EQ(odd.status, 403);
  EXPECT_EQ(odd.body, kBadHost);
}

// Origins are matched as plain bytes with no normalizing, so a trailing slash or upper case makes
// an allowed site unknown.
TEST(Checks, OriginMustBeAllowedExactlyAsSent) {
  ServedAgent served;
  const auto port = served.port();
  struct Case {
    std::vector<std::string> origin_args;
    int status;
  };
  // In curl, "Origin;" sends the header with an empty value, while an empty argument list sends no
  // Origin at all. Both must be refused.
  const std::vector<Case> cases{
      {{"-H", std::string("Origin: ") + kBuiltin}, 200},
      {{"-H", "Origin: https://staging.quelvar.example"}, 200},
      {{"-H", std::string("Origin: ") + kExtra}, 200},
      {{}, 403},                 // absent
      {{"-H", "Origin;"}, 403},  // empty
      {{"-H", "Origin: https://evil.example"}, 403},
      {{"-H", "Origin: https://app.quelvar.example/"}, 403},  // trailing slash
      {{"-H", "Origin: HTTPS://APP.QUELVAR.EXAMPLE"}, 403},   // upper case
      {{"-H", "Origin: https://app.quelvar.example\x80"}, 403},
      {{"-H", "Origin: http://127.0.0.1:8080/"}, 403},
      {{"-H", "Origin: null"}, 403},
  };
  // The preflight goes through the same origin check as a real request. Only the success status
  // differs, 200 for GET and 204 for OPTIONS.
  for (const char* method : {"GET", "OPTIONS"}) {
    for (const auto& c : cases) {
      std::vector<std::string> args{"-X", method, "-H", host_header(port)};
      args.insert(args.end(), c.origin_args.begin(), c.origin_args.end());
      auto reply = curl(port, "/v1/hello", args);
      // The second argument is the header text. The case without Origin has no arguments, so it
      // must be tested for before indexing.
      std::string label =
          std::string(method) + " " + (c.origin_args.empty() ? "(none)" : c.origin_args[1]);
      if (c.status == 200) {
        EXPECT_EQ(reply.status, std::string(method) == "GET" ? 200 : 204) << label << reply.raw;
      } else {
        EXPECT_EQ(reply.status, 403) << label << reply.raw;
        EXPECT_EQ(reply.body, kForbidden) << label;
        EXPECT_FALSE(reply.header("Access-Control-Allow-Origin")) << label;
      }
    }
  }
}

// The path is not in the route table and no token is sent, yet the answer is 204: the preflight is
// settled before routing and pairing. Browsers send no Authorization with a preflight, so asking
// for one would block every site.
TEST(Checks, PreflightOnAnyPathHasTheCorsHeadersAndNoBody) {
  ServedAgent served;
  auto reply = request(served.port(), "OPTIONS", "/no/such/path", kExtra,
                       {"-H", "Access-Control-Request-Method: POST"});
  EXPECT_EQ(reply.status, 204) << reply.raw;
  EXPECT_EQ(reply.body, "");
  // The whole list is compared, so an added, missing or reordered header fails the test, and so
  // does a change in the letter case of a name.
  EXPECT_EQ(reply.headers, (std::vector<std::pair<std::string, std::string>>{
                               {"Cache-Control", "no-store"},
                               {"Vary", "Origin"},
                               {"Access-Control-Allow-Origin", kExtra},
                               {"Access-Control-Allow-Methods", "GET, POST, DELETE"},
                               {"Access-Control-Allow-Headers", "authorization, content-type"},
                               {"Access-Control-Max-Age", "600"},
                               {"access-control-allow-private-network", "true"},
                           }));
}

// A known path with the wrong method gives the same 404 as an unknown path, not a 405. Paths are
// matched as sent: letter case counts, a trailing slash is another path and "%2F" is not decoded.
TEST(Checks, MethodsAndPathsOutsideTheTableAreNotFound) {
  ServedAgent served;
  const auto port = served.port();
  struct Case {
    std::string method;
    std::string path;
  };
  const std::vector<Case> cases{
      {"PUT", "/v1/execute"}, {"POST", "/v1/hello"},  {"GET", "/v1/pair"},
      {"GET", "/v1/hello/"},  {"PATCH", "/v1/pair"},  {"DELETE", "/v1/execute"},
      {"BREW", "/v1/hello"},  {"GET", "/V1/hello"},   {"GET", "/v1/hello%2F"},
      {"POST", "/v1/pair/"},  {"GET", "/v1/execute"}, {"POST", "/v1/grpc/execute/"},
  };
  for (const auto& c : cases) {
    // No token is sent, so the 404 for "/v1/grpc/execute/" also shows that an unknown route is
    // reported without asking for pairing.
    auto reply = request(port, c.method, c.path, kBuiltin);
    EXPECT_EQ(reply.status, 404) << c.method << " " << c.path << reply.raw;
    EXPECT_EQ(reply.body, kNotFound) << c.method << " " << c.path;
    // Host and Origin have passed by this point, so the refusal carries the CORS header and the
    // page can read the error.
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), kBuiltin) << c.method << " " << c.path;
  }
  // HEAD gets the 404 head; curl reads no body for it.
  auto head = curl(port, "/v1/hello",
                   {"-I", "-H", host_header(port), "-H", std::string("Origin: ") + kBuiltin});
  EXPECT_EQ(head.status, 404) << head.raw;
  // The query is not part of the path.
  auto query = request(port, "GET", "/v1/hello?x=1", kBuiltin);
  // The full hello body after "?x=1" shows that the query is dropped before the route is looked
  // up.
  EXPECT_EQ(query.status, 200);
  EXPECT_EQ(query.body, kHelloUnpaired);
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
