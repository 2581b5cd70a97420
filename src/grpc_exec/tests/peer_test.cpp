// The test peer itself, checked with the generated client before other tests rely on it.
#include "peer.h"

#include <gtest/gtest.h>
#include <grpcpp/grpcpp.h>

#include "demo.grpc.pb.h"

namespace quelvar::grpc_exec::testing {
namespace {

// Starts an in-process peer on a free port and calls it through the generated stub, checking that
// what goes in comes back as message fields, headers, trailers or status. Each test owns its peer
// and channel, so connection counts start at zero.
TEST(TestPeer, EchoesAndCountsConnections) {
  TestPeer peer;
  auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(peer.port()),
                                     grpc::InsecureChannelCredentials());
  auto stub = demo::Echo::NewStub(channel);
  grpc::ClientContext context;
  context.AddMetadata("x-trace", "abc");
  demo::Ping ping;
  ping.set_text("hi");
  ping.set_size(3);
  demo::Pong pong;
  ASSERT_TRUE(stub->Unary(&context, ping, &pong).ok());
  EXPECT_EQ(pong.text(), "hi");
  // The requested size of 3 sets the length of the blob.
  EXPECT_EQ(pong.blob(), "bbb");
  auto headers = context.GetServerInitialMetadata();
  ASSERT_EQ(headers.count("echo-x-trace"), 1u);
  EXPECT_EQ(headers.find("echo-x-trace")->second, "abc");
  // The context has no deadline, so the peer has none to echo.
  EXPECT_EQ(headers.count("echo-deadline-ms"), 0u);
  EXPECT_EQ(context.GetServerTrailingMetadata().find("t-done")->second, "yes");
  EXPECT_EQ(peer.connections(), 1);
}

TEST(TestPeer, FailSendsTheAskedStatus) {
  TestPeer peer;
  auto stub = demo::Echo::NewStub(grpc::CreateChannel(
      "127.0.0.1:" + std::to_string(peer.port()), grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  demo::Ping ping;
  // Fail takes the status code from count and the message from text: 5 is NOT_FOUND.
  ping.set_count(5);
  ping.set_text("gone");
  demo::Pong pong;
  auto status = stub->Fail(&context, ping, &pong);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(status.error_message(), "gone");
  EXPECT_EQ(context.GetServerTrailingMetadata().find("t-x")->second, "1");
}

}  // namespace
}  // namespace quelvar::grpc_exec::testing
