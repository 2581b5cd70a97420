// compile_definition against pasted texts: what compiles, and the exact error texts.
#include <gtest/gtest.h>

#include <google/protobuf/timestamp.pb.h>

#include "grpc_exec/schema.h"

namespace quelvar::grpc_exec {
namespace {

// Feeds pasted .proto texts to compile_definition and checks either the exact error or the schema
// that results. error_of reduces a result to one string, so the table test can compare whole
// messages, with "(compiled)" marking a text that unexpectedly passed. The second test looks into
// the descriptor pool of a successful compile.
std::string error_of(std::string_view text) {
  auto result = compile_definition(text);
  if (!result) return result.message();
  return "(compiled)";
}

TEST(CompileDefinition, ErrorTexts) {
  const std::string empty =
      "The gRPC service definition is empty: paste a .proto file or turn on server reflection";
  // File name, line and column follow this prefix. The pasted text goes by the name
  // quelvar_import.proto, which is why importing that name is a cycle.
  const std::string prefix = "Could not compile the gRPC service definition: ";
  // Lines and columns count from 1. In the proto9 row, "syntax = " fills 9 columns, so the bad
  // literal starts at 10; in the Missing row, "message A { " fills 12, so the type starts at 13.
  // Ideographic space and line separator count as blank too.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", empty},
      {" \n\t ", empty},
      {"\u3000\u2028", empty},
      {"syntax = \"proto3\";\nimport \"common/types.proto\";\n",
       prefix + "quelvar_import.proto:2:1: import 'common/types.proto' not found"},
      {"syntax = \"proto3\";\nimport \"google/protobuf/empty.proto\";\nimport "
       "\"google/protobuf/empty.proto\";\n",
       prefix + "quelvar_import.proto:3:1: import 'google/protobuf/empty.proto' was listed twice"},
      {"syntax = \"proto3\";\nimport \"quelvar_import.proto\";\n",
       prefix + "quelvar_import.proto:2:1: import cycle detected: quelvar_import.proto -> "
                "quelvar_import.proto"},
      {"syntax = \"proto9\";", prefix + "quelvar_import.proto:1:10: Unrecognized syntax identifier \"proto9\".  This parser only recognizes \"proto2\" and \"proto3\"."},
      {"syntax = \"proto3\";\nmessage A { Missing m = 1; }\n",
       prefix + "quelvar_import.proto:2:13: \"Missing\" is not defined."},
      {"syntax = \"proto3\";\nmessage A {}\nmessage A {}\n",
       prefix + "quelvar_import.proto:3:9: \"A\" is already defined."},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.expected) << c.text;
}

TEST(CompileDefinition, CompilesWithWellKnownImportsAndKeepsTheTextAsPasted) {
  auto result = compile_definition(
      "\n\n\nsyntax = \"proto3\";\nimport \"google/protobuf/timestamp.proto\";\n"
      "service Echo { rpc Now(google.protobuf.Timestamp) returns (Broken); }\n");
  // Broken is defined nowhere, so this text must fail, and the error's line number is the point of
  // interest.
  ASSERT_FALSE(result.ok());
  // Line 6: the leading blank lines count, so the compiler read the text untrimmed.
  EXPECT_NE(result.message().find("quelvar_import.proto:6:"), std::string::npos)
      << result.message();

  // Two different bundled files are imported here, and types from both are used in one method, so
  // the imports must be resolved as well as found.
  result = compile_definition(
      "\n\nsyntax = \"proto3\";\nimport \"google/protobuf/timestamp.proto\";\n"
      "import \"google/protobuf/compiler/plugin.proto\";\n"
      "service Echo { rpc Now(google.protobuf.Timestamp) returns "
      "(google.protobuf.compiler.CodeGeneratorRequest); }\n");
  ASSERT_TRUE(result.ok()) << result.message();
  // The first star reaches the held pointer and the second the Schema. The reference is good only
  // while result keeps its value.
  const Schema& schema = **result;
  // No package: the service's full name carries no prefix.
  const auto* service = schema.pool->FindServiceByName("Echo");
  ASSERT_NE(service, nullptr);
  EXPECT_NE(schema.pool->FindFileByName("google/protobuf/timestamp.proto"), nullptr);
  // Our own pool, never the generated one.
  EXPECT_NE(service->method(0)->input_type(), google::protobuf::Timestamp::descriptor());
}

}  // namespace
}  // namespace quelvar::grpc_exec
