// Connections through execute against real peers: TLS names and trust (certificates made at
// test time, trusted through SSL_CERT_FILE only), IPv6, and the texts of failed connections.
#include <dirent.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <sstream>
#include <memory>

#include "grpc_exec/call.h"
#include "grpc_exec/connect.h"
#include "peer.h"
#include "tls_material.h"

namespace quelvar::grpc_exec {
namespace {
using testing::client_sockets_to;

using testing::PeerOptions;
using testing::TestPeer;
using testing::TlsMaterial;

// Runs real calls through execute against peers started inside the test and compares the result as
// text. Most tests build a request with unary, change the fields in question and pass it to
// outcome, which folds an error or a status into one string. The Tls fixture sets the trust
// variables for the whole process before its first test, so its calls accept leaves signed by the
// test CA. client_sockets_to then tells whether a failed connect left a socket behind. The last
// suite checks is_valid_server_name alone, without a peer.
GrpcRequest unary(const std::string& target) {
  GrpcRequest r;
  r.target = target;
  r.service_name = "demo.Echo";
  r.method_name = "Unary";
  r.service_definition = testing::demo_proto();
  r.body_json = R"({"text":"t"})";
  return r;
}

// An error comes back as its bare message, a reply as its status code plus each echoed authority,
// for example "status 0 authority localhost:50051". A non-zero status is therefore still a reply
// here, and its error text is not shown.
std::string outcome(const GrpcRequest& r) {
  auto result = execute(r);
  if (!result) return result.message();
  const GrpcResponse& response = *result;
  std::string text = "status " + std::to_string(response.status_code);
  for (const HttpHeader& h : response.metadata) {
    if (h.name == "echo-authority") text += " authority " + h.value;
  }
  return text;
}


class Tls : public ::testing::Test {
 protected:
  // One TlsMaterial serves the whole suite, while each test starts its own peers from it. The
  // variables must be set before the first execute of the suite, and the final 1 replaces values
  // inherited from the shell.
  static void SetUpTestSuite() {
    material = new TlsMaterial();
    setenv("SSL_CERT_FILE", material->ca_file.c_str(), 1);
    setenv("SSL_CERT_DIR", (material->ca_file + ".no-roots").c_str(), 1);  // not the system's
  }
  static void TearDownTestSuite() {
    delete material;
    material = nullptr;
  }

  // Port 0 lets the kernel pick a free port, so callers must read peer->port() before they can
  // build a target. The peer lives only as long as the returned pointer.
  static std::unique_ptr<TestPeer> peer_with(const testing::CertFiles& files,
                                             const std::string& listen = "127.0.0.1:0") {
    PeerOptions options;
    options.listen = listen;
    options.tls_cert_file = files.cert;
    options.tls_key_file = files.key;
    return std::make_unique<TestPeer>(options);
  }

  static TlsMaterial* material;
};
TlsMaterial* Tls::material = nullptr;

// One leaf has to satisfy three checks: the DNS name localhost, the IPv4 address and the IPv6
// address.
TEST_F(Tls, TrustedLeafByNameAndAddress) {
  auto peer = peer_with(material->localhost);
  const std::string port = std::to_string(peer->port());
  EXPECT_EQ(outcome(unary("localhost:" + port)), "status 0 authority localhost:" + port);
  EXPECT_EQ(outcome(unary("127.0.0.1:" + port)), "status 0 authority 127.0.0.1:" + port);
  GrpcRequest named = unary("127.0.0.1:" + port);
  // The blanks must be trimmed before the name is checked, since a blank inside a name makes it
  // invalid. The authority still comes from the target, not from this name.
  named.tls_server_name = " localhost ";
  EXPECT_EQ(outcome(named), "status 0 authority 127.0.0.1:" + port);

  auto v6 = peer_with(material->localhost, "[::1]:0");
  const std::string v6_port = std::to_string(v6->port());
  EXPECT_EQ(outcome(unary("[::1]:" + v6_port)), "status 0 authority [::1]:" + v6_port);
}

TEST_F(Tls, LargeMessagesStreamsAndTimeOutsThroughThePump) {
  auto peer = peer_with(material->localhost);
  GrpcRequest big = unary("localhost:" + std::to_string(peer->port()));
  // 3145728 bytes are 3 MiB. Base64 turns every 3 bytes into 4 characters, which gives 4194304
  // with no padding.
  big.body_json = R"({"size":3145728})";
  auto result = execute(big);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result->status_code, 0);
  const std::string& blob = result->message_json;
  // The 16 extra characters are 13 before the data (brace, newline, two blanks, the quoted key,
  // colon, blank, quote) and 3 after it (quote, newline, brace).
  EXPECT_EQ(blob.size(), 4194304u + 16u);  // the Base64 of 3 MiB inside {"blob": "…"} laid out
  // 17 characters are the 13 of the lead-in and the first Base64 group, YmJi, which stands for
  // "bbb".
  EXPECT_EQ(blob.substr(0, 17), "{\n  \"blob\": \"YmJi");

  // The copy keeps target and service, so only method and body change. A JSON array as the body
  // sends one message for each element.
  GrpcRequest chat = big;
  chat.method_name = "Chat";
  chat.body_json = R"([{"text":"a"},{"text":"b"},{"text":"c"}])";
  result = execute(chat);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result->message_json,
            "[\n{\n  \"text\": \"a\"\n},\n{\n  \"text\": \"b\"\n},\n{\n  \"text\": \"c\"\n}\n]");

  GrpcRequest hang = big;
  hang.method_name = "Hang";
  hang.body_json = "{}";
  hang.timeout_ms = 500;
  result = execute(hang);
  // Running out of time after the connection stands is a reply with status 4 (DEADLINE_EXCEEDED),
  // not an error from execute. The duration bound sits 10 ms under the limit to leave some slack.
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result->status_code, 4);
  EXPECT_EQ(result->error_message, "The gRPC request timed out");
  EXPECT_GE(result->duration_ms, 490u);
}

TEST_F(Tls, ServerNameDecidesTheCheckButNeverTheAuthority) {
  auto peer = peer_with(material->other_name);
  const std::string target = "127.0.0.1:" + std::to_string(peer->port());
  GrpcRequest r = unary(target);
  r.tls_server_name = " other.example ";
  EXPECT_EQ(outcome(r), "status 0 authority " + target);

  r.tls_server_name = "";
  std::string refused = outcome(r);
  // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
  // message is left open and printed on failure.
  EXPECT_EQ(refused.rfind("Could not connect to the gRPC target " + target + ": transport error: ", 0), 0u)
      << refused;

  r.tls_server_name = "bad name";
  EXPECT_EQ(outcome(r), "Invalid TLS server name \"bad name\"");
  // Brackets belong to the target syntax. The server name takes the bare literal, so "::1" is
  // valid and "[::1]" is not.
  r.tls_server_name = "[::1]";
  EXPECT_EQ(outcome(r), "Invalid TLS server name \"[::1]\"");
  // Plaintext ignores the TLS settings altogether.
  r.plaintext = true;
  r.tls_server_name = "bad name";
  // This peer speaks TLS, so a plaintext call to it is not expected to work. Only the absence of
  // the name error matters.
  std::string plain = outcome(r);
  EXPECT_EQ(plain.find("Invalid TLS server name"), std::string::npos) << plain;
}

TEST_F(Tls, UntrustedLeavesFailUnlessVerificationIsSkipped) {
  for (const testing::CertFiles* files : {&material->self_signed, &material->expired}) {
    auto peer = peer_with(*files);
    const std::string target = "localhost:" + std::to_string(peer->port());
    GrpcRequest r = unary(target);
    std::string refused = outcome(r);
    // The prefix stops before the reason, so one check serves both the self-signed and the expired
    // leaf.
    EXPECT_EQ(refused.rfind("Could not connect to the gRPC target " + target +
                                ": transport error: invalid peer certificate: ", 0),
              0u)
        << refused;
    EXPECT_EQ(client_sockets_to(peer->port()), 0);  // a failed connect leaves no socket open
    // Nothing else in the request changes, so the success that follows shows that verification
    // alone caused the refusal.
    r.skip_tls_verification = true;
    EXPECT_EQ(outcome(r), "status 0 authority " + target);
  }
}

// unary leaves plaintext unset, so the client starts a TLS handshake with a peer that was given no
// certificate.
TEST_F(Tls, HandshakeAgainstAPlaintextPeerFails) {
  TestPeer plain;
  const std::string target = "127.0.0.1:" + std::to_string(plain.port());
  std::string refused = outcome(unary(target));
  EXPECT_EQ(refused.rfind("Could not connect to the gRPC target " + target + ": transport error: ", 0), 0u)
      << refused;
  EXPECT_EQ(client_sockets_to(plain.port()), 0);

  // The count sees a client socket that is left open.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(plain.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes a connection to a listening socket without waiting for accept. The
  // leading :: selects the system call.
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A count of 1 here gives the zero counts elsewhere their meaning: the helper does notice an
  // open client socket.
  EXPECT_EQ(client_sockets_to(plain.port()), 1);
  close(fd);
}

TEST(Connect, PeerClosingInTheHandshake) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed sin_port asks for a free port, which getsockname reads back below.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the thread does, so the client can connect even if accept has not been
  // reached yet.
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  std::thread closer([listener] {
    int fd = accept(listener, nullptr, nullptr);
    char hello[16384];
    (void)!read(fd, hello, sizeof hello);  // the whole ClientHello (unread bytes would mean a reset)
    close(fd);
  });
  const std::string target = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(outcome(unary(target)),
            "Could not connect to the gRPC target " + target + ": transport error: tls handshake eof");
  // The thread still uses the listener, so it has to end before the descriptor is closed.
  closer.join();
  close(listener);
  EXPECT_EQ(client_sockets_to(port), 0);
}

TEST(Connect, Ipv6Plaintext) {
  PeerOptions options;
  options.listen = "[::1]:0";
  TestPeer peer(options);
  GrpcRequest r = unary("[::1]:" + std::to_string(peer.port()));
  r.plaintext = true;
  EXPECT_EQ(outcome(r), "status 0 authority [::1]:" + std::to_string(peer.port()));
}

TEST(Connect, FailureTexts) {
  // Port 65536 is one above the largest valid port. The last row shows that blanks around a target
  // are ignored for connecting but kept in the message. Error 111 is ECONNREFUSED on Linux, and
  // those rows count on nothing listening on port 1.
  struct Case {
    std::string target;
    bool plaintext;
    std::string expected;
  } cases[] = {
      {"", true, "The gRPC target is required"},
      {"http://", true, "The gRPC target is required"},
      {"[::1", true, "Invalid gRPC target \"[::1\""},
      {"localhost:65536", true, "Invalid gRPC port in \"localhost:65536\""},
      {"local host:50051", true, "Invalid gRPC target \"local host:50051\": invalid URI"},
      {"local host:50051", false, "Invalid gRPC target \"local host:50051\": invalid URI"},
      {"127.0.0.1:1", true,
       "Could not connect to the gRPC target 127.0.0.1:1: transport error: Connection refused (os error 111)"},
      {" 127.0.0.1:1 ", false,
       "Could not connect to the gRPC target  127.0.0.1:1 : transport error: Connection refused (os error 111)"},
  };
  for (const Case& c : cases) {
    GrpcRequest r = unary(c.target);
    r.plaintext = c.plaintext;
    // If the definition were compiled first, every row would report a compile error instead of its
    // expected text.
    r.service_definition = "syntax = broken";  // connecting comes first
    EXPECT_EQ(outcome(r), c.expected) << c.target;
    EXPECT_EQ(client_sockets_to(1), 0) << c.target;
  }
}

// With TLS the limit runs out inside the handshake, so the call ends as a failed connect. The
// plaintext test below meets the same silent peer but gets a status.
TEST(Connect, HandshakeTimeOut) {
  PeerOptions options;
  options.silent = true;
  TestPeer silent(options);
  const std::string target = "127.0.0.1:" + std::to_string(silent.port());
  GrpcRequest r = unary(target);
  r.timeout_ms = 300;
  EXPECT_EQ(outcome(r), "Could not connect to the gRPC target " + target + ": transport error: timed out");
  // One accepted connection means the time-out was not followed by another attempt.
  EXPECT_EQ(silent.connections(), 1);
  EXPECT_EQ(client_sockets_to(silent.port()), 0);
}

// Without TLS the connect is complete once TCP is, so the silence is met by the call itself and
// ends in status 4 with a measured duration.
TEST(Connect, SilentPlaintextPeerTimesOutAsACall) {
  PeerOptions options;
  options.silent = true;
  TestPeer silent(options);
  GrpcRequest r = unary("127.0.0.1:" + std::to_string(silent.port()));
  r.plaintext = true;
  r.timeout_ms = 300;
  auto result = execute(r);
  ASSERT_TRUE(result.ok()) << result.message();
  const GrpcResponse& response = *result;
  EXPECT_EQ(response.status_code, 4);
  EXPECT_EQ(response.error_message, "The gRPC request timed out");
  EXPECT_GE(response.duration_ms, 290u);
  EXPECT_EQ(silent.connections(), 1);
}

}  // namespace
}  // namespace quelvar::grpc_exec

namespace quelvar::grpc_exec {
namespace {

// Accepted are bare IP literals, underscores and a trailing dot. Refused are empty labels, labels
// with a hyphen at either end, non-ASCII bytes and the incomplete address 1.2.3.
TEST(ServerName, DnsNamesAndAddressLiterals) {
  for (const char* good : {"localhost", "other.example", "a-b.c_d.example.", "::1", "127.0.0.1",
                           "fe80::1", "x1"}) {
    EXPECT_TRUE(is_valid_server_name(good)) << good;
  }
  for (const char* bad : {"", "bad name", "[::1]", "-a.example", "a-.example", "a..b", ".",
                          "1.2.3", "caf\xc3\xa9.example", "a/b"}) {
    EXPECT_FALSE(is_valid_server_name(bad)) << bad;
  }
  // A DNS label may have at most 63 characters. This one has 64, while the whole name, at 72, is
  // well within the limit for names.
  EXPECT_FALSE(is_valid_server_name(std::string(64, 'a') + ".example"));
}

}  // namespace
}  // namespace quelvar::grpc_exec
