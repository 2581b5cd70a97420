// inspect and reflected calls in this process against the in-process test peer: connections
// opened and closed, the deadline around connect and listing, a time-out too large to represent.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "grpc_exec/call.h"
#include "grpc_exec/inspect.h"
#include "peer.h"
#include "tls_material.h"

namespace quelvar::grpc_exec {
namespace {
using testing::PeerOptions;
using testing::TestPeer;

// Runs inspect and reflected execute calls in the test's own process, so the peer can be asked for
// its connection count. Requests come from request_for, in plaintext and without a time limit
// unless one is given, and the scripted v1 peer answers them. Silent peers exercise the deadline,
// and most tests end by checking that no client socket is still open.
ReflectionRequest request_for(const TestPeer& peer, std::uint64_t timeout_ms = 0) {
  ReflectionRequest request;
  request.target = "127.0.0.1:" + std::to_string(peer.port());
  request.plaintext = true;
  request.timeout_ms = timeout_ms;
  return request;
}

PeerOptions scripted_v1() {
  PeerOptions options;
  options.reflection = "v1";
  return options;
}

// Two listings must make two connections, so none is kept for reuse.
TEST(Inspect, EveryListingHasItsOwnConnectionAndClosesIt) {
  TestPeer peer(scripted_v1());
  for (int i = 0; i < 2; ++i) {
    auto result = inspect(request_for(peer));
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(result->service_names, std::vector<std::string>{"demo.Echo"});
  }
  EXPECT_EQ(peer.connections(), 2);
  EXPECT_EQ(testing::client_sockets_to(peer.port()), 0);
}

TEST(Inspect, TheDeadlineCoversTheConnectAndTheOpenStream) {
  PeerOptions silent;
  silent.silent = true;
  TestPeer peer(silent);
  // The message has to be the same for a limit of 1 ms, which may expire very early, and for 300
  // ms, which leaves ample time to connect over loopback first.
  for (std::uint64_t timeout_ms : {1u, 300u}) {
    auto result = inspect(request_for(peer, timeout_ms));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.message(), "gRPC reflection timed out") << timeout_ms;
  }
  EXPECT_EQ(testing::client_sockets_to(peer.port()), 0);
}

// Here the time-out is an error and not a reply with status 4, because it strikes while the schema
// is being fetched, before the method is called.
TEST(Inspect, AReflectedCallHasTheSameDeadlineForItsSchema) {
  PeerOptions silent;
  silent.silent = true;
  TestPeer peer(silent);
  GrpcRequest request;
  request.target = "127.0.0.1:" + std::to_string(peer.port());
  request.plaintext = true;
  request.use_reflection = true;
  request.service_name = "demo.Echo";
  request.method_name = "Unary";
  request.timeout_ms = 300;
  auto result = execute(request);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), "gRPC reflection timed out");
  EXPECT_EQ(testing::client_sockets_to(peer.port()), 0);
}

TEST(Inspect, OverTls) {
  testing::TlsMaterial material;
  PeerOptions options = scripted_v1();
  options.tls_cert_file = material.self_signed.cert;
  options.tls_key_file = material.self_signed.key;
  TestPeer peer(options);
  ReflectionRequest request = request_for(peer);
  // request_for asks for plaintext, so this must be undone. The leaf is self-signed, hence the
  // skipped verification.
  request.plaintext = false;
  request.skip_tls_verification = true;
  auto result = inspect(request);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result->methods.size(), 7u);
  EXPECT_EQ(testing::client_sockets_to(peer.port()), 0);
}

// The largest value is about 1.8e19 ms, while a signed 64-bit count of nanoseconds ends near
// 9.2e12 ms. Such a limit must not wrap into a deadline that has already passed.
TEST(Inspect, AnUnrepresentableTimeOutMeansNoLimit) {
  TestPeer peer(scripted_v1());
  auto result = inspect(request_for(peer, std::numeric_limits<std::uint64_t>::max()));
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result->methods.size(), 7u);
}

TEST(Inspect, AServerListingOnlyReflectionAsksForNoDescriptor) {
  PeerOptions options = scripted_v1();
  char path[] = "/tmp/quelvar-script-XXXXXX";
  // mkstemp writes the chosen name over the X characters, so path has to be a writable array.
  int fd = mkstemp(path);
  // The only listed service is reflection itself, which is filtered out. A symbol question would
  // be met with status 13.
  const std::string script = "list grpc.reflection.v1.ServerReflection\nstatus symbol * 13 asked\n";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  options.script_file = path;
  TestPeer peer(options);
  // Removing the file here relies on the peer having read it during construction.
  unlink(path);
  auto result = inspect(request_for(peer));
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_TRUE(result->service_names.empty());
  EXPECT_TRUE(result->methods.empty());
}

}  // namespace
}  // namespace quelvar::grpc_exec
