// Metadata both ways as tables: what the user's entries become, and how received metadata shows.
#include "grpc_exec/metadata.h"

#include <gtest/gtest.h>

namespace quelvar::grpc_exec {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Names are trimmed and lowercased before they are checked: the Kelvin sign U+212A becomes a plain
// k, and the error for "BAD KEY" quotes "bad key". Blank names, U+2003 included, and grpc-timeout
// are dropped without an error, while repeated names stay as separate entries in order. A -bin
// value may hold any bytes; other values must lie between space and ~. One bad entry fails the
// whole list, even after a good one.
TEST(OutgoingMetadata, Table) {
  struct Case {
    std::vector<HttpHeader> in;
    Entries out;  // empty with an error
    std::string error;
  } cases[] = {
      {{{" X-Trace ", "abc"}}, {{"x-trace", "abc"}}, ""},
      {{{"a", "1"}, {"A", "2"}}, {{"a", "1"}, {"a", "2"}}, ""},
      {{{"", "x"}, {" \t", "y"}, {"\u2003", "z"}}, {}, ""},
      {{{"trace-bin", std::string("\x00\xff\n", 3)}}, {{"trace-bin", std::string("\x00\xff\n", 3)}}, ""},
      {{{"\u212Aey", "v"}}, {{"key", "v"}}, ""},
      {{{"grpc-timeout", "1S"}, {"x.y_z-0", " v ~"}}, {{"x.y_z-0", " v ~"}}, ""},
      {{{"-bin", "\x01"}}, {{"-bin", "\x01"}}, ""},
      {{{"x y-bin", "v"}}, {}, "Invalid gRPC metadata \"x y-bin\""},
      {{{"a b", "v"}}, {}, "Invalid gRPC metadata \"a b\""},
      {{{"a:b", "v"}}, {}, "Invalid gRPC metadata \"a:b\""},
      {{{"q\"", "v"}}, {}, "Invalid gRPC metadata \"q\\\"\""},
      {{{"k", "x\ny"}}, {}, "Invalid gRPC metadata \"k\""},
      {{{"k", "tab\t"}}, {}, "Invalid gRPC metadata \"k\""},
      {{{"k", "\x7f"}}, {}, "Invalid gRPC metadata \"k\""},
      {{{"k", "caf\xc3\xa9"}}, {}, "Invalid gRPC metadata \"k\""},
      {{{"ok", "1"}, {"BAD KEY", "2"}}, {}, "Invalid gRPC metadata \"bad key\""},
  };
  for (const Case& c : cases) {
    auto result = outgoing_metadata(c.in);
    // The error text decides which outcome is expected, since an empty out is also right for a row
    // whose names are all blank.
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.message();
      EXPECT_EQ(*result, c.out) << c.in.front().name;
    } else {
      ASSERT_FALSE(result.ok()) << c.in.front().name;
      EXPECT_EQ(result.message(), c.error);
    }
  }
}

TEST(HeadersFromMetadata, Table) {
  // The length is needed because the first byte is NUL, where a plain C string would end.
  const std::string binary("\x00\x01\xfe", 3);
  std::multimap<grpc::string_ref, grpc::string_ref> metadata = {
      {"a-bin", "ab"},          {"a-bin", grpc::string_ref(binary.data(), binary.size())},
      {"grpc-message", "m"},    {"grpc-status", "5"},
      {"grpc-status-details-bin", "x"}, {"plain", "v\t~ok"},
      {"wide", "caf\xc3\xa9"},  {"ctl", "a\x01"},
  };
  std::vector<HttpHeader> headers = headers_from_metadata(metadata);
  std::vector<std::pair<std::string, std::string>> got;
  for (const HttpHeader& h : headers) got.emplace_back(h.name, h.value);
  // The multimap sorts by name and keeps equal names in insertion order. Binary values show as
  // base64: bytes 00 01 fe give AAH+. The grpc- names are gone, and a value with a control
  // character or non-ASCII byte shows as empty, though a tab passes.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"a-bin", "YWI="}, {"a-bin", "AAH+"}, {"ctl", ""}, {"plain", "v\t~ok"}, {"wide", ""}}));
}

}  // namespace
}  // namespace quelvar::grpc_exec
