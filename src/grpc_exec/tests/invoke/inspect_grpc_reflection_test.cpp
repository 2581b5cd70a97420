// inspect_grpc_reflection and reflected execute_grpc through build/quelvar-invoke against the
// test peer program in each reflection mode, scripted broken servers and a server that is not gRPC.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "grpc_exec/inspect.h"
#include "grpc_exec/record_writers.h"
#include "peer.h"
#include "process.h"

namespace quelvar::grpc_exec::testing {
namespace {

// Drives the command driver against peers that run as processes of their own, and reads back the
// driver's output and the peer's log of questions. listing and reflected_call build the JSON
// arguments, peer_args the peer's command line, and TempFile holds the scripts and logs that pass
// between test and peer. Scripts make the peer refuse, garble or leave out chosen answers, while
// the log shows which protocol version was asked, for what and how often. A few tests also compare
// the driver with inspect called directly.
const std::string kFixtures = std::string(QUELVAR_PEER_DIR) + "/fixtures/";

// A temporary file that goes with the test.
struct TempFile {
  // mkstemp creates the file and puts its final name into the array. The descriptor is closed at
  // once because the text is written through the path. The unnamed stream ends with its statement,
  // so the text is flushed before any peer starts. Without text the file is simply empty, ready to
  // serve as a log.
  explicit TempFile(const std::string& text = "") {
    char name[] = "/tmp/quelvar-reflection-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path = name;
    std::ofstream(path) << text;
  }
  // The tests declare their TempFile before the PeerProcess. Objects are destroyed in reverse
  // order, so the file outlives the peer object that was given its path.
  ~TempFile() { unlink(path.c_str()); }
  std::string path;
};

// The program comes first, followed by the options in the order given.
std::vector<std::string> peer_args(std::vector<std::string> extra) {
  std::vector<std::string> args{QUELVAR_PEER};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// A zero time-out leaves the key out altogether, so the driver sees a request that names no limit.
nlohmann::json listing(const std::string& target, std::uint64_t timeout_ms = 0) {
  nlohmann::json request{{"target", target}, {"plaintext", true}};
  if (timeout_ms) request["timeoutMs"] = timeout_ms;
  return {{"request", request}};
}

// No serviceDefinition is sent, so the schema has to come from the server. emitDefaultValues makes
// fields that were never set visible in the reply.
nlohmann::json reflected_call(const std::string& target, const std::string& service,
                              const std::string& method, const std::string& body) {
  return {{"request",
           {{"target", target}, {"plaintext", true}, {"useReflection", true},
            {"serviceName", service}, {"methodName", method}, {"bodyJson", body},
            {"emitDefaultValues", true}}}};
}

// Kept as raw text because the order of the keys is part of what is checked.
const char* kFirstMethod =
    R"({"serviceName":"demo.Echo","methodName":"Unary","inputType":"demo.Ping","outputType":"demo.Pong","clientStreaming":false,"serverStreaming":false})";

// The head is compared as text since nlohmann::json sorts object keys when parsing and would hide
// a wrong order. The remaining checks use the parsed reply. A failed ASSERT here leaves only this
// helper, and the calling test goes on.
void expect_demo_listing(const Outcome& outcome, const std::string& target) {
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string head = R"({"schemaName":")" + target +
                           R"(","serviceNames":["demo.Echo"],"methods":[)" + kFirstMethod;
  EXPECT_EQ(outcome.out.rfind(head, 0), 0u) << outcome.out;
  auto reply = nlohmann::json::parse(outcome.out);
  // The methods must arrive in exactly this order, and the two flags cover all four kinds of
  // streaming.
  struct Method { std::string name; bool client, server; };
  const Method expected[] = {{"Unary", false, false}, {"Serve", false, true}, {"Collect", true, false},
                             {"Chat", true, true},    {"Hang", false, false},  {"Fail", false, false},
                             {"FailStream", false, true}};
  // The sizes must agree before the loop may index both lists.
  ASSERT_EQ(reply["methods"].size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(reply["methods"][i]["methodName"], expected[i].name);
    EXPECT_EQ(reply["methods"][i]["clientStreaming"], expected[i].client) << expected[i].name;
    EXPECT_EQ(reply["methods"][i]["serverStreaming"], expected[i].server) << expected[i].name;
  }
}

// gRPC forms a request path from the full service name and the method name, so the two versions
// differ only in the package part.
const std::string kV1Path = "/grpc.reflection.v1.ServerReflection/ServerReflectionInfo";
const std::string kV1AlphaPath = "/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo";

TEST(InspectCommand, LibraryServerIsAskedOnV1ThenV1Alpha) {
  TempFile log;
  PeerProcess peer(peer_args({"--reflection", "library", "--log", log.path}));
  expect_demo_listing(invoke("inspect_grpc_reflection", listing(peer.target())), peer.target());
  // Two questions with two attempts each make four lines: 0 and 1 are the list, 2 and 3 the
  // symbol. The second question starts on v1 again, so the earlier fall-back is not remembered.
  auto lines = log_lines(log.path);
  // The list question and the one symbol question, each v1 first.
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i]["path"], kV1Path);
    EXPECT_EQ(lines[i + 1]["path"], kV1AlphaPath);
  }
}

TEST(InspectCommand, V1OnlyAndV1AlphaOnlyScriptedServers) {
  {
    TempFile log;
    PeerProcess peer(peer_args({"--reflection", "v1", "--log", log.path}));
    expect_demo_listing(invoke("inspect_grpc_reflection", listing(peer.target())), peer.target());
    auto lines = log_lines(log.path);
    ASSERT_FALSE(lines.empty());
    // A server that answers on v1 must not be asked on v1alpha at all.
    for (const auto& line : lines) EXPECT_EQ(line["path"], kV1Path);
  }
  {
    TempFile log;
    PeerProcess peer(peer_args({"--reflection", "v1alpha", "--log", log.path}));
    expect_demo_listing(invoke("inspect_grpc_reflection", listing(peer.target())), peer.target());
    auto lines = log_lines(log.path);
    // Each question leaves a pair of lines, the v1 attempt and then the v1alpha one, so an odd
    // count would mean an attempt without its partner.
    ASSERT_EQ(lines.size() % 2, 0u);
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); i += 2) {
      EXPECT_EQ(lines[i]["path"], kV1Path);
      EXPECT_EQ(lines[i + 1]["path"], kV1AlphaPath);
      // The attempt that was answered must also have carried a real question, of one of these
      // three kinds.
      EXPECT_TRUE(lines[i + 1].contains("listServices") || lines[i + 1].contains("fileContainingSymbol") ||
                  lines[i + 1].contains("fileByFilename"));
    }
  }
}

TEST(InspectCommand, ServersWithoutReflection) {
  PeerProcess none(peer_args({"--reflection", "none"}));
  Outcome plain = invoke("inspect_grpc_reflection", listing(none.target()));
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.err.rfind("gRPC reflection failed: ", 0), 0u) << plain.err;
  // The code's name closes the message in parentheses. The server's own words in between are not
  // pinned.
  EXPECT_TRUE(plain.err.ends_with(" (Unimplemented)")) << plain.err;

  // This server speaks HTTP but not gRPC. The gRPC mapping turns HTTP 404 into Unimplemented, so
  // it looks like a server without reflection.
  PeerProcess not_grpc({"node", std::string(QUELVAR_PEER_DIR) + "/http404.js"});
  Outcome http = invoke("inspect_grpc_reflection", listing(not_grpc.target()));
  EXPECT_EQ(http.status, 1);
  EXPECT_NE(http.err.find("HTTP status code 404"), std::string::npos) << http.err;
  EXPECT_TRUE(http.err.ends_with(" (Unimplemented)")) << http.err;

  // A call with a pasted schema gets the same words as its status.
  nlohmann::json call{{"request",
                       {{"target", not_grpc.target()}, {"plaintext", true}, {"serviceName", "demo.Echo"},
                        {"methodName", "Unary"}, {"serviceDefinition", demo_proto()}}}};
  Outcome called = invoke("execute_grpc", call);
  // For a listing the 404 is an error with exit status 1. For a call it becomes status 12
  // (UNIMPLEMENTED) within a normal reply, hence the 0 here.
  ASSERT_EQ(called.status, 0) << called.err;
  auto reply = nlohmann::json::parse(called.out);
  EXPECT_EQ(reply["statusCode"], 12);
  EXPECT_EQ(reply["errorMessage"], "server answered with HTTP status code 404 instead of gRPC");
}

TEST(InspectCommand, ScriptedFailures) {
  // prefix_only marks rows where more text follows that the test does not pin. Status 5 on the
  // list question reads as a missing list, whereas status 7 is reported with its own text and
  // name. One unreadable descriptor gives the singular "Invalid descriptor", a set of files that
  // does not fit together the plural.
  struct Case { std::string files, script, expected; bool prefix_only; };
  const Case cases[] = {
      {"", "status list * 7 denied\n", "gRPC reflection failed: denied (PermissionDenied)", false},
      {"", "error list *\n", "gRPC reflection did not return a service list", false},
      {"", "status list * 5 gone\n", "gRPC reflection did not return a service list", false},
      {"", "garbage symbol *\n", "Invalid descriptor from gRPC reflection: ", true},
      {"cycle", "", "Invalid descriptors from gRPC reflection: ", true},
      {"clash", "", "Invalid descriptors from gRPC reflection: ", true},
  };
  for (const Case& c : cases) {
    TempFile script(c.script);
    std::vector<std::string> args{"--reflection", "v1", "--script", script.path};
    // Rows without a folder run the peer on its own default files.
    if (!c.files.empty()) args.insert(args.end(), {"--files", kFixtures + c.files});
    PeerProcess peer(peer_args(args));
    Outcome outcome = invoke("inspect_grpc_reflection", listing(peer.target()));
    EXPECT_EQ(outcome.status, 1) << c.script << c.files;
    if (c.prefix_only) {
      EXPECT_EQ(outcome.err.rfind(c.expected, 0), 0u) << outcome.err;
    } else {
      EXPECT_EQ(outcome.err, c.expected);
    }
    EXPECT_EQ(outcome.out, "");
  }
}

// Questions that bring nothing, the fall-back only on Unimplemented, answers without the asked
// file and a file served twice.
TEST(InspectCommand, ScriptedAnswersThatStillList) {
  struct Case {
    std::string reflection, files, script;
    std::vector<std::string> methods;  // of the listing, in order
    std::string not_in_log;            // a question path that must not be asked
  };
  // In the two rows with seven methods, the question about pkg.Greeter fails and brings nothing,
  // yet demo.Echo is still listed in full. The duplicate row ends up with one version of the file
  // served twice. The omit row leaves an import out of the answer, so it has to be found another
  // way. The v1alpha row lists normally after the fall-back.
  const Case cases[] = {
      {"v1", "greeter", "error symbol pkg.Greeter\n", {"Unary", "Serve", "Collect", "Chat", "Hang", "Fail", "FailStream"}, ""},
      {"v1", "greeter", "status symbol pkg.Greeter 5 gone\n", {"Unary", "Serve", "Collect", "Chat", "Hang", "Fail", "FailStream"}, ""},
      {"v1", "duplicate", "list dup.Dup\n", {"New"}, ""},
      {"v1", "shop", "list shop.sales.Shop\nomit shop/common.proto\n", {"Get"}, ""},
      {"v1alpha", "greeter", "list pkg.Greeter\n", {"SayHello", "SayMany"}, ""},
  };
  for (const Case& c : cases) {
    TempFile script(c.script);
    TempFile log;
    PeerProcess peer(peer_args({"--reflection", c.reflection, "--files", kFixtures + c.files,
                                "--script", script.path, "--log", log.path}));
    Outcome outcome = invoke("inspect_grpc_reflection", listing(peer.target()));
    ASSERT_EQ(outcome.status, 0) << c.script << outcome.err;
    auto reply = nlohmann::json::parse(outcome.out);
    std::vector<std::string> methods;
    for (const auto& method : reply["methods"]) methods.push_back(method["methodName"]);
    EXPECT_EQ(methods, c.methods) << c.script;
    int by_name = 0;
    // value returns the default for lines without the key, so other questions add 0 and only those
    // for shop/common.proto add 1.
    for (const auto& line : log_lines(log.path)) by_name += line.value("fileByFilename", "") == "shop/common.proto";
    EXPECT_LE(by_name, 1) << c.script;  // an import is asked about once
  }
}

TEST(InspectCommand, OnlyUnimplementedFallsBackToV1Alpha) {
  TempFile script("status list * 14 down\n");
  TempFile log;
  // The peer offers both versions, so a fall-back would be possible here. Status 14 on v1 must end
  // the listing instead, which the single log line proves.
  PeerProcess peer(peer_args({"--reflection", "both", "--script", script.path, "--log", log.path}));
  Outcome outcome = invoke("inspect_grpc_reflection", listing(peer.target()));
  EXPECT_EQ(outcome.err, "gRPC reflection failed: down (Unavailable)");
  auto lines = log_lines(log.path);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["path"], kV1Path);
}

TEST(ReflectedCall, AnswersAreHeldToFourMebibytesWhateverTheCallAllows) {
  TempFile script("big symbol *\n");
  PeerProcess peer(peer_args({"--reflection", "v1", "--script", script.path}));
  nlohmann::json call = reflected_call(peer.target(), "demo.Echo", "Unary", "{}");
  // 16 MiB is the caller's limit for the method's own messages. The schema answers keep their
  // limit of 4194304 bytes, which is 4 MiB, as the error text shows.
  call["request"]["maxResponseMessageMb"] = 16;
  Outcome outcome = invoke("execute_grpc", call);
  EXPECT_EQ(outcome.status, 1);
  // The prefix ends just before the received size and the next check starts right after it, so the
  // size itself may vary.
  EXPECT_EQ(outcome.err.rfind("gRPC reflection failed: Received message larger than max (", 0), 0u) << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with(" vs. 4194304) (OutOfRange)")) << outcome.err;
}

TEST(InspectCommand, SilentListenerTimesOut) {
  PeerProcess silent(peer_args({"--silent"}));
  // The steady clock is not moved by changes to the system time. The measured time is only
  // printed, since the checks concern the status and the text.
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome = invoke("inspect_grpc_reflection", listing(silent.target(), 500));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "gRPC reflection timed out");
  std::printf("silent listener answered after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST(InspectCommand, FilterKeepsOrderAndUndescribedServicesAndTheTargetsBlanks) {
  // Only the first name is dropped, as it begins with "grpc.reflection." including the dot.
  // grpc.reflectionX lacks that dot and the GRPC spelling differs in case, so both stay.
  // pkg.Greeter is listed twice and must be kept twice.
  TempFile script(
      "list grpc.reflection.v1.ServerReflection grpc.health.v1.Health pkg.Greeter "
      "grpc.reflectionX GRPC.reflection.v1.Other pkg.Greeter\n");
  PeerProcess peer(peer_args({"--reflection", "v1", "--script", script.path, "--files",
                              kFixtures + "greeter"}));
  // The blanks must not hinder the connection, but schemaName has to repeat the target exactly as
  // typed.
  const std::string target = "  " + peer.target() + "  ";
  Outcome outcome = invoke("inspect_grpc_reflection", listing(target));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  auto reply = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(reply["schemaName"], target);
  // Services the peer cannot describe keep their place among the names and simply add no methods.
  EXPECT_EQ(reply["serviceNames"],
            nlohmann::json({"grpc.health.v1.Health", "pkg.Greeter", "grpc.reflectionX",
                            "GRPC.reflection.v1.Other", "pkg.Greeter"}));
  ASSERT_EQ(reply["methods"].size(), 4u);  // Greeter's two methods, for each of its listings
  for (const auto& method : reply["methods"]) EXPECT_EQ(method["serviceName"], "pkg.Greeter");
  // Index 1 is the second method of the first Greeter listing, so the order within a service is
  // checked too.
  EXPECT_EQ(reply["methods"][1]["methodName"], "SayMany");
  EXPECT_EQ(reply["methods"][1]["inputType"], "pkg.HelloRequest");
  EXPECT_EQ(reply["methods"][1]["serverStreaming"], true);
}

TEST(InspectCommand, SameResultAsInspect) {
  PeerProcess peer(peer_args({"--reflection", "v1", "--files", kFixtures + "shop"}));
  ReflectionRequest request;
  request.target = peer.target();
  request.plaintext = true;
  auto direct = inspect(request);
  ASSERT_TRUE(direct.ok()) << direct.message();
  Outcome outcome = invoke("inspect_grpc_reflection", listing(peer.target()));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Whole texts are compared, so the driver must add nothing to the reply and leave the key order
  // as to_ipc_text writes it.
  EXPECT_EQ(outcome.out, to_ipc_text(*direct));

  PeerProcess none(peer_args({}));
  // Only the target changes, so the direct call and the command meet the same failure and must
  // word it alike.
  request.target = none.target();
  auto failed = inspect(request);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(invoke("inspect_grpc_reflection", listing(none.target())).err, failed.message());
}

TEST(ReflectedCall, WithheldWellKnownFileComesFromTheBuiltInCopies) {
  TempFile script("withhold google/protobuf/timestamp.proto\n");
  TempFile log;
  PeerProcess peer(peer_args({"--reflection", "v1", "--script", script.path, "--log", log.path}));
  // The at field needs the Timestamp type, whose file the peer withholds. Without a copy from
  // elsewhere the body could not be encoded nor the reply printed.
  Outcome call = invoke("execute_grpc", reflected_call(peer.target(), "demo.Echo", "Unary",
                                                       R"({"at":"2024-01-02T03:04:05Z"})"));
  ASSERT_EQ(call.status, 0) << call.err;
  auto reply = nlohmann::json::parse(call.out);
  EXPECT_EQ(reply["statusCode"], 0) << call.out;
  EXPECT_NE(reply["messageJson"].get<std::string>().find(R"("at": "2024-01-02T03:04:05Z")"),
            std::string::npos) << call.out;
  // The log must show that the server was asked for the file by name, so the built-in copy does
  // not silently replace the question.
  bool asked_by_name = false;
  for (const auto& line : log_lines(log.path)) {
    asked_by_name |= line.value("fileByFilename", "") == "google/protobuf/timestamp.proto";
  }
  EXPECT_TRUE(asked_by_name);

  Outcome missing = invoke("execute_grpc", reflected_call(peer.target(), "demo.Missing", "Unary", "{}"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "gRPC service demo.Missing not found");
}

// The name goes to the server exactly as typed, dot included, and the later lookup of the service
// fails with the same spelling in its message.
TEST(ReflectedCall, SeedSymbolKeepsItsLeadingDot) {
  TempFile log;
  PeerProcess peer(peer_args({"--reflection", "v1", "--log", log.path}));
  Outcome call = invoke("execute_grpc", reflected_call(peer.target(), ".demo.Echo", "Unary", "{}"));
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.err, "gRPC service .demo.Echo not found");
  auto lines = log_lines(log.path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["fileContainingSymbol"], ".demo.Echo");
}

TEST(ReflectedCall, PlaceholdersThroughARealCall) {
  TempFile log;
  // The shop files describe Shop, and the peer replies to Get with the fixed bytes given in hex
  // after the equals sign.
  PeerProcess peer(peer_args({"--reflection", "v1", "--files", kFixtures + "shop", "--answer",
                              "/shop.sales.Shop/Get=0a001a00", "--log", log.path}));
  Outcome listed = invoke("inspect_grpc_reflection", listing(peer.target()));
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(R"("methodName":"Get","inputType":"shop.sales.Order")"), std::string::npos)
      << listed.out;
  Outcome call = invoke("execute_grpc", reflected_call(peer.target(), "shop.sales.Shop", "Get", "{}"));
  ASSERT_EQ(call.status, 0) << call.err;
  auto reply = nlohmann::json::parse(call.out);
  EXPECT_EQ(reply["statusCode"], 0) << call.out;
  const std::string message = reply["messageJson"];
  EXPECT_NE(message.find(R"("state": "STATUS_UNSPECIFIED")"), std::string::npos) << message;
  EXPECT_NE(message.find(R"("trail": {})"), std::string::npos) << message;
  // Unresolved types are asked without their leading dot, each once per fetch.
  int money = 0;
  for (const auto& line : log_lines(log.path)) {
    if (line.value("fileContainingSymbol", "") == "shop.sales.Money") ++money;
    EXPECT_NE(line.value("fileContainingSymbol", ""), ".audit.Trail");
  }
  EXPECT_EQ(money, 2);  // one listing, one call
}

}  // namespace
}  // namespace quelvar::grpc_exec::testing
