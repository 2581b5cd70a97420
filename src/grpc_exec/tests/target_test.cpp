// parse_target as a table: address text in, host and port or the exact error text out.
#include "grpc_exec/target.h"

#include <gtest/gtest.h>

namespace quelvar::grpc_exec {
namespace {

// Feeds address texts to parse_target and compares the host and port, or the exact error message,
// that come back. A row with an empty error expects success; for a row with an error, host and
// port are not compared. The second test builds URIs from host and port pairs with endpoint_uri
// and checks which of them is_valid_endpoint_uri accepts.
struct Case {
  std::string target;
  std::string host;  // empty with an error
  int port;
  std::string error;
};

TEST(ParseTarget, Table) {
  // The rows fix the edges of the port rule: no port gives 443, 0 passes, 65536 fails, and one
  // plus sign before the digits is allowed but two are not. Error texts quote the target
  // untrimmed, with a tab written as \t.
  const Case cases[] = {
      {"localhost:50051", "localhost", 50051, ""},
      {"  localhost  ", "localhost", 443, ""},
      {"https://localhost:8443/pkg.Service/Method", "localhost", 8443, ""},
      {"[::1]:50051", "[::1]", 50051, ""},
      {"[::1]", "[::1]", 443, ""},
      {"[::1]abc", "[::1]", 443, ""},
      {"localhost:+80", "localhost", 80, ""},
      {"localhost:0", "localhost", 0, ""},
      {"local host:50051", "local host", 50051, ""},
      {"+", "+", 443, ""},
      {":7", "", 7, ""},
      {"\u3000example.org:1\u2029", "example.org", 1, ""},
      {"[::1", "", 0, "Invalid gRPC target \"[::1\""},
      {" [x\t", "", 0, "Invalid gRPC target \" [x\\t\""},
      {"localhost:", "", 0, "Invalid gRPC port in \"localhost:\""},
      {"localhost:65536", "", 0, "Invalid gRPC port in \"localhost:65536\""},
      {"localhost:-1", "", 0, "Invalid gRPC port in \"localhost:-1\""},
      {"localhost:+", "", 0, "Invalid gRPC port in \"localhost:+\""},
      {"localhost:++1", "", 0, "Invalid gRPC port in \"localhost:++1\""},
      {"localhost:8 ", "localhost", 8, ""},
      {"localhost:8x", "", 0, "Invalid gRPC port in \"localhost:8x\""},
      {"a:b:c", "", 0, "Invalid gRPC port in \"a:b:c\""},
      {"[::1]:99999", "", 0, "Invalid gRPC port in \"[::1]:99999\""},
      {"", "", 0, "The gRPC target is required"},
      {"   ", "", 0, "The gRPC target is required"},
      {"http://", "", 0, "The gRPC target is required"},
      {"/x", "", 0, "The gRPC target is required"},
      {"dns:///x", "", 0, "The gRPC target is required"},
  };
  for (const Case& c : cases) {
    auto result = parse_target(c.target);
    if (c.error.empty()) {
      // ASSERT leaves the whole test, so host and port are not read from a failed result; the rows
      // after it then do not run.
      ASSERT_TRUE(result.ok()) << c.target;
      EXPECT_EQ(result->host, c.host) << c.target;
      EXPECT_EQ(result->port, c.port) << c.target;
    } else {
      ASSERT_FALSE(result.ok()) << c.target;
      EXPECT_EQ(result.message(), c.error) << c.target;
    }
  }
}

TEST(EndpointUri, RejectsWhatNoClientCouldReach) {
  EXPECT_EQ(endpoint_uri({"[::1]", 50051}), "http://[::1]:50051");
  EXPECT_TRUE(is_valid_endpoint_uri(endpoint_uri({"localhost", 1})));
  EXPECT_TRUE(is_valid_endpoint_uri(endpoint_uri({"[::1]", 1})));
  EXPECT_TRUE(is_valid_endpoint_uri(endpoint_uri({"+", 443})));
  // The table above shows parse_target accepting this host, so the refusal has to come from the
  // URI check.
  EXPECT_FALSE(is_valid_endpoint_uri(endpoint_uri({"local host", 50051})));
  EXPECT_FALSE(is_valid_endpoint_uri(endpoint_uri({"[zz]", 1})));
  EXPECT_FALSE(is_valid_endpoint_uri(endpoint_uri({"a\"b", 1})));
}

}  // namespace
}  // namespace quelvar::grpc_exec
