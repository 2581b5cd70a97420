// The execution permits as the routes use them: sixteen at once, the rest first come first
// served, every permit back after failures, and service listing outside them with its time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "web_agent/server/tests/server_fixture.h"

namespace quelvar::web_agent::server::testing {
namespace {

using namespace std::chrono_literals;

class Permits : public ::testing::Test {
 protected:
  Permits() : served_({}, held_executors()) { token_ = served_.pair(); }

  Executors held_executors() {
    Executors executors;
    executors.http = http_.executor();
    executors.grpc = grpc_.executor();
    executors.inspect = inspect_.executor();  // never answers unless the test does
    return executors;
  }

  CurlReply post(const std::string& path, const std::string& body) {
    auto file = dir_.path() / ("body-" + std::to_string(files_++));
    std::ofstream(file, std::ios::binary) << body;
    return request(served_.port(), "POST", path, kExtra,
                   {"--data-binary", "@" + file.string(), "-H", "Authorization: Bearer " + token_});
  }
  std::future<CurlReply> post_async(const std::string& path, const std::string& body) {
    return std::async(std::launch::async, [this, path, body] { return post(path, body); });
  }
  static std::string http_request(int n) {
    return R"({"method":"GET","url":"http://slow.invalid/)" + std::to_string(n) + R"("})";
  }
  void wait_for_queue(std::size_t waiting) {
    while (served_.agent().execution_permits().waiting() < waiting)
      std::this_thread::sleep_for(2ms);
  }
  static http::HttpResponse ok() {
    http::HttpResponse response;
    response.status_code = 200;
    return response;
  }

  TempDir dir_;
  std::mutex files_mutex_;
  std::atomic<int> files_{0};
  HeldCalls<http::HttpRequest, http::HttpResponse> http_;
  HeldCalls<grpc_exec::GrpcRequest, grpc_exec::GrpcResponse> grpc_;
  HeldCalls<grpc_exec::ReflectionRequest, grpc_exec::ReflectionResponse> inspect_;
  ServedAgent served_;
  std::string token_;
};

TEST_F(Permits, SixteenRunAtOnceAndTheOthersStartInArrivalOrder) {
  std::vector<std::future<CurlReply>> replies;
  for (int i = 0; i < 16; ++i) replies.push_back(post_async("/v1/execute", http_request(i)));
  http_.wait_for(16);
  // Two more, the second sent only once the first waits, and one gRPC call behind them.
  replies.push_back(post_async("/v1/execute", http_request(16)));
  wait_for_queue(1);
  replies.push_back(post_async("/v1/execute", http_request(17)));
  wait_for_queue(2);
  replies.push_back(post_async("/v1/grpc/execute", R"({"target":"127.0.0.1:9"})"));
  wait_for_queue(3);
  EXPECT_EQ(http_.arrived(), 16u);
  EXPECT_EQ(served_.agent().execution_permits().available(), 0u);

  http_.answer(3, ok());
  http_.wait_for(17);
  EXPECT_EQ(http_.input(16).url, "http://slow.invalid/16");
  http_.answer(0, support::Failure{"The request timed out"});
  http_.wait_for(18);
  EXPECT_EQ(http_.input(17).url, "http://slow.invalid/17");
  EXPECT_EQ(grpc_.arrived(), 0u);
  http_.answer(1, ok());
  grpc_.wait_for(1);
  EXPECT_EQ(grpc_.input(0).target, "127.0.0.1:9");

  grpc_exec::GrpcResponse failed;
  failed.status_code = 5;
  failed.status = "NotFound";
  grpc_.answer(0, failed);
  for (std::size_t i = 0; i < 18; ++i) {
    if (i != 0 && i != 1 && i != 3) http_.answer(i, ok());
  }
  int failures = 0;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    auto reply = replies[i].get();
    if (reply.status == 502)
      ++failures;
    else
      EXPECT_EQ(reply.status, 200) << i << reply.raw;
    // A gRPC status other than OK is still a reply of the call.
    if (i == 18) EXPECT_NE(reply.body.find(R"("statusCode":5)"), std::string::npos) << reply.body;
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(served_.agent().execution_permits().available(), 16u);
}

TEST_F(Permits, NoneIsLostOnRefusalsOrFailures) {
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(post("/v1/execute", "{").status, 400);
    EXPECT_EQ(post("/v1/grpc/execute", "[1,2]").status, 400);
  }
  std::vector<std::future<CurlReply>> failing;
  for (int i = 0; i < 20; ++i) failing.push_back(post_async("/v1/execute", http_request(i)));
  for (std::size_t answered = 0; answered < 20; ++answered) {
    http_.wait_for(answered + 1);
    http_.answer(answered, support::Failure{"Could not connect: refused"});
  }
  for (auto& reply : failing) {
    EXPECT_EQ(reply.get().body,
              R"({"error":{"code":"request_failed","message":"Could not connect: refused"}})");
  }
  EXPECT_EQ(served_.agent().execution_permits().available(), 16u);
  EXPECT_EQ(served_.agent().execution_permits().waiting(), 0u);
}

// The stand-in listing never answers: the agent's own time-out must end it, also while every
// permit is taken, since listing takes none.
TEST_F(Permits, ListingTakesNoPermitAndEndsAtItsTimeOut) {
  std::vector<std::future<CurlReply>> held;
  for (int i = 0; i < 16; ++i) held.push_back(post_async("/v1/execute", http_request(i)));
  http_.wait_for(16);
  auto listing = post("/v1/grpc/inspect", R"({"target":"127.0.0.1:9","timeoutMs":500})");
  EXPECT_EQ(listing.status, 502) << listing.raw;
  EXPECT_EQ(listing.body,
            R"({"error":{"code":"request_failed","message":"gRPC reflection timed out"}})");
  EXPECT_EQ(inspect_.input(0).timeout_ms, 500u);
  // The late answer after the time-out goes nowhere.
  inspect_.answer(0, grpc_exec::ReflectionResponse{});
  for (std::size_t i = 0; i < 16; ++i) http_.answer(i, ok());
  for (auto& reply : held) EXPECT_EQ(reply.get().status, 200);

  // An answer in time is the reply, keys in byte order.
  auto answered = post_async("/v1/grpc/inspect", R"({"target":"127.0.0.1:9"})");
  inspect_.wait_for(2);
  grpc_exec::ReflectionResponse response;
  response.schema_name = "127.0.0.1:9";
  response.service_names = {"demo.Echo"};
  inspect_.answer(1, response);
  EXPECT_EQ(answered.get().body,
            R"({"methods":[],"schemaName":"127.0.0.1:9","serviceNames":["demo.Echo"]})");
}

}  // namespace
}  // namespace quelvar::web_agent::server::testing
