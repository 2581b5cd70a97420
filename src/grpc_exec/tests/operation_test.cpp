// The rewrites of grpc's own status texts that calls and reflection share.
#include <gtest/gtest.h>

#include "grpc_exec/operation.h"

namespace quelvar::grpc_exec {
namespace {

// The HTTP text is rewritten only when it starts the message, so the row led by "x " stays as it
// is; the code is kept. Code 8 (RESOURCE_EXHAUSTED) becomes 11 (OUT_OF_RANGE) for the oversized
// message text but not for "quota", and the message is unchanged either way.
TEST(RewriteStatus, Table) {
  struct Case { CallStatus in; CallStatus out; };
  const Case cases[] = {
      {{12, "Received http2 header with status: 404"},
       {12, "server answered with HTTP status code 404 instead of gRPC"}},
      {{14, "Received http2 header with status: 503"},
       {14, "server answered with HTTP status code 503 instead of gRPC"}},
      {{8, "Received message larger than max (5 vs. 4)"}, {11, "Received message larger than max (5 vs. 4)"}},
      {{8, "quota"}, {8, "quota"}},
      {{12, "x Received http2 header with status: 404"}, {12, "x Received http2 header with status: 404"}},
  };
  for (const Case& c : cases) {
    CallStatus out = rewrite_status(c.in);
    EXPECT_EQ(out.code, c.out.code) << c.in.message;
    EXPECT_EQ(out.message, c.out.message);
  }
}

}  // namespace
}  // namespace quelvar::grpc_exec
