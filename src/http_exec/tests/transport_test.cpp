// One hop through libcurl against the real scripted peer: what goes on the wire, what comes back,
// the body limit, the deadline, TLS and ALPN, and our own ends of a hop.
#include "http_exec/transport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "http_exec/crypto_provider.h"
#include "peers/http_peer.h"

namespace quelvar::http {
namespace {

using quelvar::testing::HttpPeer;
using Json = nlohmann::json;

class TransportTest : public ::testing::Test {
 protected:
  // Runs before each test, so install_crypto_provider() has to bear being called again in the same
  // process.
  void SetUp() override {
    quelvar::testing::clear_proxy_environment();
    install_crypto_provider();
  }

  static HopRequest get(const std::string& url) {
    HopRequest request;
    request.url = url;
    request.method = "GET";
    return request;
  }

  // The deadline is a point in time, fixed when this is called and not when the hop starts. Make a
  // new one for each hop; a stored one would already be partly used up.
  static std::optional<Clock::time_point> in(std::chrono::milliseconds d) { return Clock::now() + d; }
};

Json answer(const std::string& raw) { return Json::array({{{"send", raw}}}); }

// Bytes count up and wrap, so index 255 is 0xFF and index 256 is 0x00 again. The peer's filler is
// compared with this, which shows lost or repeated bytes unless the shift is a multiple of 256.
std::string pattern(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 256);
  return out;
}

TEST_F(TransportTest, SendsTheLinesAsGivenAndReadsTheHead) {
  HttpPeer peer(Json{{"/echo", answer("HTTP/1.1 203 Whatever\r\nX-A: 1\r\nX-B: 2\r\n"
                                      "X-A: 3\r\nX-Bin: \u00ff\r\nContent-Length: 2\r\n\r\nhi")}});
  // The request holds only a pointer to the body, so this string must outlive run_hop.
  std::string body = "abc";
  HopRequest request = get(peer.url("/echo?q=1"));
  request.method = "POST";
  request.body = &body;
  // "x-empty;" asks libcurl for a header with an empty value, while "Content-Type:" and "Expect:"
  // tell it to leave those two out.
  request.header_lines = {"x-one:  a ", "x-empty;", "accept: */*", "content-length: 3", "Content-Type:", "Expect:"};
  HopResult result = Transport().run_hop(request, in(std::chrono::seconds(30)));

  ASSERT_EQ(result.end, HopResult::End::kDone) << result.curl_code;
  EXPECT_TRUE(result.connection_up);
  EXPECT_EQ(result.head.status_code(), 203);
  EXPECT_EQ(result.body, "hi");
  EXPECT_FALSE(result.truncated);
  EXPECT_EQ(result.http_version, CURL_HTTP_VERSION_1_1);
  // X-A counts twice, as grouping moves repeats together but does not merge them: with X-B, X-Bin
  // and Content-Length that makes five.
  ASSERT_EQ(result.head.grouped_headers().size(), 5u);

  auto raw = peer.connections(1).at(0).raw;
  EXPECT_TRUE(raw.starts_with("POST /echo?q=1 HTTP/1.1\r\n")) << raw;
  EXPECT_NE(raw.find("\r\nx-one:  a \r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("\r\nx-empty:\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("\r\ncontent-length: 3\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("\r\naccept: */*\r\n"), std::string::npos) << raw;
  EXPECT_TRUE(raw.ends_with("\r\n\r\nabc")) << raw;
  // The search respects case, and that tells the two sources apart: libcurl writes its own headers
  // as "Content-Length" and "Accept:", ours are lower case. So "content-length: 3" is expected
  // above while "Content-Length" must not appear.
  for (const char* absent : {"Content-Type", "content-type", "Expect", "Accept-Encoding",
                             "Content-Length", "User-Agent", "Accept:"}) {
    EXPECT_EQ(raw.find(absent), std::string::npos) << absent << " in " << raw;
  }
}

TEST_F(TransportTest, MethodsTakeTheirLibcurlForms) {
  HttpPeer peer(Json{{"*", answer("HTTP/1.1 204 No Content\r\n\r\n")}});
  struct Case {
    std::string method;
    std::string body;
    std::string request_line;
    bool has_length;
  };
  // No header lines are given, so a Content-Length here comes from libcurl. It depends on the body
  // and not on the method: GET and HEAD with "xy" have one, POST with an empty body has none,
  // although the body pointer is set.
  std::vector<Case> cases = {
      {"GET", "", "GET / HTTP/1.1", false},
      {"GET", "xy", "GET / HTTP/1.1", true},
      {"HEAD", "", "HEAD / HTTP/1.1", false},
      {"HEAD", "xy", "HEAD / HTTP/1.1", true},
      {"POST", "", "POST / HTTP/1.1", false},
      {"DELETE", "", "DELETE / HTTP/1.1", false},
      {"PROPFIND", "xy", "PROPFIND / HTTP/1.1", true},
  };
  for (const Case& c : cases) {
    HopRequest request = get(peer.url("/"));
    request.method = c.method;
    request.body = &c.body;
    // A new Transport for each case gives each its own connection, and the hops run one after
    // another, so connection i below belongs to case i.
    HopResult result = Transport().run_hop(request, in(std::chrono::seconds(30)));
    EXPECT_EQ(result.end, HopResult::End::kDone) << c.method << " " << result.curl_code;
  }
  auto connections = peer.connections(cases.size());
  ASSERT_EQ(connections.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& raw = connections[i].raw;
    EXPECT_TRUE(raw.starts_with(cases[i].request_line + "\r\n")) << raw;
    // Comparing the two booleans checks presence and absence with one line.
    EXPECT_EQ(raw.find("Content-Length") != std::string::npos, cases[i].has_length) << raw;
    if (!cases[i].body.empty()) {
      EXPECT_TRUE(raw.ends_with("\r\n\r\n" + cases[i].body)) << raw;
    }
  }
}

TEST_F(TransportTest, KeepsTheBodyUpToTheLimitAndCutsPastIt) {
  auto head = [](std::size_t n) {
    return Json{{"send", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n"}};
  };
  // /exact and /over lie on the two sides of the limit, one byte apart. /stall names no length,
  // sends 30 MiB and then goes silent without closing, so it works only while kBodyLimit is below
  // 30 MiB.
  HttpPeer peer(Json{
      {"/exact", {head(kBodyLimit), {{"filler", kBodyLimit}}}},
      {"/over", {head(kBodyLimit + 1), {{"filler", kBodyLimit + 1}}}},
      {"/stall", {{{"send", "HTTP/1.1 200 OK\r\n\r\n"}}, {{"filler", 30 * 1024 * 1024}}, {{"stall", true}}}},
  });
  HopResult exact = Transport().run_hop(get(peer.url("/exact")), in(std::chrono::seconds(60)));
  ASSERT_EQ(exact.end, HopResult::End::kDone) << exact.curl_code;
  EXPECT_FALSE(exact.truncated);
  EXPECT_EQ(exact.body.size(), kBodyLimit);
  // A failed EXPECT_TRUE prints one word, where EXPECT_EQ would print both whole bodies.
  EXPECT_TRUE(exact.body == pattern(kBodyLimit));

  HopResult over = Transport().run_hop(get(peer.url("/over")), in(std::chrono::seconds(60)));
  ASSERT_EQ(over.end, HopResult::End::kCut) << over.curl_code;
  EXPECT_TRUE(over.truncated);
  // The bytes kept are the first kBodyLimit ones; the byte past the limit only causes the cut.
  EXPECT_TRUE(over.body == pattern(kBodyLimit));

  // No deadline at all: only the cut can end this hop.
  HopResult stall = Transport().run_hop(get(peer.url("/stall")), std::nullopt);
  ASSERT_EQ(stall.end, HopResult::End::kCut) << stall.curl_code;
  EXPECT_TRUE(stall.truncated);
  EXPECT_EQ(stall.body.size(), kBodyLimit);
}

TEST_F(TransportTest, TheDeadlineEndsASilentHop) {
  HttpPeer peer(Json{{"*", Json::array({{{"stall", true}}})}});
  // Taken before the deadline is worked out, so the time measured cannot be less than 500 ms if
  // the hop waited for it. The upper bound is wide to allow for a slow machine.
  auto started = Clock::now();
  HopResult result = Transport().run_hop(get(peer.url("/")), in(std::chrono::milliseconds(500)));
  EXPECT_EQ(result.end, HopResult::End::kDeadline);
  // The peer accepted and then said nothing, so a deadline can pass with the connection up. That
  // is what separates this case from a failed connect.
  EXPECT_TRUE(result.connection_up);
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
}

TEST_F(TransportTest, AClosedPortFailsBeforeTheConnectionIsUp) {
  // The port is borrowed from a peer that is destroyed at the closing brace below, which leaves a
  // number that was in use a moment ago and now has no listener.
  int port;
  { HttpPeer gone(Json::object()); port = gone.port(); }
  HopResult result = Transport().run_hop(get("http://127.0.0.1:" + std::to_string(port) + "/"),
                                         in(std::chrono::seconds(30)));
  EXPECT_EQ(result.end, HopResult::End::kFailed);
  EXPECT_EQ(result.curl_code, CURLE_COULDNT_CONNECT);
  EXPECT_FALSE(result.connection_up);
}

TEST_F(TransportTest, ACompressedBodyComesBackAsSent) {
  // The length 21 must be given, because the bytes contain zeros and the string would otherwise
  // end at the first of them.
  std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x04\x00\x43\xbe\xb7\xe8\x01\x00\x00\x00", 21);
  std::string head = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                     std::to_string(gzip.size()) + "\r\n\r\n";
  HttpPeer peer(Json{{"*", answer(head + quelvar::testing::peer_bytes(gzip))}});
  HopResult result = Transport().run_hop(get(peer.url("/")), in(std::chrono::seconds(30)));
  ASSERT_EQ(result.end, HopResult::End::kDone) << result.curl_code;
  EXPECT_EQ(result.body, gzip);
  // Leaving off the first letter finds the header with either a capital or a small "a".
  EXPECT_EQ(peer.connections(1).at(0).raw.find("ccept-Encoding"), std::string::npos);
}

TEST_F(TransportTest, FollowedRedirectEndsTheHopAtItsHead) {
  HttpPeer peer(Json{
      {"/moved", answer("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 4\r\n\r\nbody")},
      {"/nowhere", answer("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n")},
  });
  HopRequest request = get(peer.url("/moved"));
  request.follow_redirects = true;
  HopResult followed = Transport().run_hop(request, in(std::chrono::seconds(30)));
  // The hop stops at the head, so the four bytes of "body" are not kept although the peer sends
  // them.
  EXPECT_EQ(followed.end, HopResult::End::kRedirect);
  EXPECT_EQ(followed.head.first("location"), "/next");
  EXPECT_EQ(followed.body, "");

  // With following off, the same 302 is an ordinary answer and its body is read to the end.
  request.follow_redirects = false;
  HopResult kept = Transport().run_hop(request, in(std::chrono::seconds(30)));
  EXPECT_EQ(kept.end, HopResult::End::kDone);
  EXPECT_EQ(kept.head.status_code(), 302);
  EXPECT_EQ(kept.body, "body");

  request = get(peer.url("/nowhere"));
  request.follow_redirects = true;
  HopResult without_location = Transport().run_hop(request, in(std::chrono::seconds(30)));
  // Following needs a target: a 302 without Location ends as a normal answer, so a caller that
  // sees kRedirect can count on the header being there.
  EXPECT_EQ(without_location.end, HopResult::End::kDone);
  EXPECT_EQ(without_location.head.status_code(), 302);
}

class TlsTransportTest : public TransportTest {
 protected:
  // The certificates are made once for the whole suite and shared by its tests. SetUp is not
  // overridden here, so the base class still prepares the environment for each test.
  static void SetUpTestSuite() {
    certs_ = std::make_unique<quelvar::testing::TempDir>();
    quelvar::testing::make_test_certificates(certs_->path());
  }
  static void TearDownTestSuite() {
    certs_.reset();
  }
  // Runs even when an ASSERT ends the test early, so the CA file set by one test does not reach
  // the next.
  void TearDown() override { unsetenv("QUELVAR_TEST_CA_FILE"); }

  // The name picks a certificate and its key, "good" giving good.pem and good.key. The last field
  // lists the peer's protocols with h2 first.
  static quelvar::testing::PeerOptions tls_peer(const std::string& name) {
    auto file = [](const std::string& f) { return (certs_->path() / f).string(); };
    return {Json{{"*", answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")}}, "127.0.0.1",
            file(name + ".pem"), file(name + ".key"), "h2,http/1.1"};
  }
  static HopRequest https(const HttpPeer& peer) {
    return get("https://127.0.0.1:" + std::to_string(peer.port()) + "/");
  }
  static inline std::unique_ptr<quelvar::testing::TempDir> certs_;
};

TEST_F(TlsTransportTest, UnverifiableCertificatesFailToConnectUnlessChecksAreOff) {
  // Must be set before the first hop, since the "good" case is expected to verify and its CA is
  // one made for these tests.
  setenv("QUELVAR_TEST_CA_FILE", (certs_->path() / "ca.pem").c_str(), 1);
  struct Case {
    std::string cert;
    bool verified;
  };
  for (const Case& c : std::vector<Case>{
           {"good", true}, {"selfsigned", false}, {"expired", false}, {"wronghost", false}}) {
    HttpPeer peer(tls_peer(c.cert));
    HopResult checked = Transport().run_hop(https(peer), in(std::chrono::seconds(30)));
    if (c.verified) {
      EXPECT_EQ(checked.end, HopResult::End::kDone) << c.cert << " " << checked.curl_code;
      EXPECT_EQ(checked.body, "ok");
    } else {
      EXPECT_EQ(checked.end, HopResult::End::kFailed) << c.cert;
      // The three bad certificates share one curl code, so a caller cannot tell an expired one
      // from a wrong host by it. connection_up stays false although TCP connected, because the
      // check fails during the TLS handshake.
      EXPECT_EQ(checked.curl_code, CURLE_PEER_FAILED_VERIFICATION) << c.cert;
      EXPECT_FALSE(checked.connection_up) << c.cert;
    }
    // Tried with the good certificate too, so switching the checks off must not break a connection
    // that would pass them.
    HopRequest skipping = https(peer);
    skipping.skip_tls_verification = true;
    HopResult skipped = Transport().run_hop(skipping, in(std::chrono::seconds(30)));
    EXPECT_EQ(skipped.end, HopResult::End::kDone) << c.cert << " " << skipped.curl_code;
    EXPECT_EQ(skipped.body, "ok");
  }
}

TEST_F(TlsTransportTest, OffersOnlyHttp11ToAPeerThatPrefersH2) {
  HttpPeer peer(tls_peer("selfsigned"));
  HopRequest request = https(peer);
  // The CA file is not set in this test, and a self-signed certificate would end the hop before
  // ALPN could be looked at.
  request.skip_tls_verification = true;
  HopResult result = Transport().run_hop(request, in(std::chrono::seconds(30)));
  ASSERT_EQ(result.end, HopResult::End::kDone) << result.curl_code;
  EXPECT_EQ(result.http_version, CURL_HTTP_VERSION_1_1);
  auto connection = peer.connections(1).at(0);
  // Guards the dereference below: a client that sent no ALPN at all would leave this empty.
  ASSERT_TRUE(connection.alpn_offered);
  // The exact list matters. The peer prefers h2, so it settles on http/1.1 only because nothing
  // else was offered.
  EXPECT_EQ(*connection.alpn_offered, std::vector<std::string>{"http/1.1"});
  EXPECT_EQ(connection.alpn_selected, "http/1.1");
}

}  // namespace
}  // namespace quelvar::http
