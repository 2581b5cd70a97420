// messageJson formatting: 10,000 streamed Pongs and one Pong with a 4 MiB blob, our path
// (protobuf's compact JSON, then our re-layout) against protobuf's own indented printer.
#include <benchmark/benchmark.h>

#include <google/protobuf/util/json_util.h>

#include <string>
#include <vector>

#include "grpc_exec/codec.h"

namespace {
namespace pb = google::protobuf;
using quelvar::grpc_exec::MessagePtr;

// Holds the messages that both sides format, so a pair differs only in its printer. The benchmarks
// borrow raw pointers from the one shared instance, and ours and baseline wrap the texts in the
// same framing. schema stands first because members are destroyed in reverse order: it goes after
// the messages made from it.
struct Fixture {
  quelvar::grpc_exec::SchemaHandle schema;
  std::vector<MessagePtr> pongs;
  MessagePtr blob;
};

// Built on the first call and kept until exit. Each benchmark calls it before its timed loop, so
// parsing the messages is not measured.
const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture out;
    out.schema = *quelvar::grpc_exec::compile_definition(R"(
      syntax = "proto3"; package demo; import "google/protobuf/timestamp.proto";
      enum Mood { MOOD_UNSPECIFIED = 0; HAPPY = 1; }
      message Pong { string text = 1; int64 count = 2; Mood mood = 3;
                     google.protobuf.Timestamp at = 4; bytes blob = 5; })");
    const pb::Descriptor* pong = out.schema->pool->FindMessageTypeByName("demo.Pong");
    for (int i = 0; i < 10000; ++i) {
      auto message = quelvar::grpc_exec::message_from_json(
          *out.schema, pong,
          R"({"text":"pong <)" + std::to_string(i) + R"(> caf\u00e9","count":)" + std::to_string(i) +
              R"(,"mood":"HAPPY","at":"2024-05-06T07:08:09.123Z"})");
      out.pongs.push_back(std::move(*message));
    }
    out.blob = quelvar::grpc_exec::new_message(*out.schema, pong);
    // Set through reflection, as the type exists only at run time. The 4,194,304 bytes become
    // 5,592,408 Base64 characters in JSON.
    out.blob->GetReflection()->SetString(out.blob.get(), pong->FindFieldByName("blob"),
                                         std::string(4 << 20, '\x5a'));
    return out;
  }();
  return f;
}

// The joined text is only measured, so the comma after the last message does no harm. The returned
// size gives the caller a result to keep alive.
std::size_t ours(const std::vector<const pb::Message*>& messages) {
  std::string joined = "[\n";
  for (const pb::Message* message : messages) {
    auto text = quelvar::grpc_exec::message_to_json(*message, false);
    joined += *text;
    joined += ",\n";
  }
  return joined.size();
}

// Must frame and join just as ours does, or the ratio would also count that difference.
std::size_t baseline(const std::vector<const pb::Message*>& messages) {
  pb::util::JsonPrintOptions options;
  options.add_whitespace = true;
  std::string joined = "[\n";
  for (const pb::Message* message : messages) {
    std::string text;
    (void)pb::util::MessageToJsonString(*message, &text, options);
    joined += text;
    joined += ",\n";
  }
  return joined.size();
}

// The pointers stay valid because the static fixture owns the messages.
std::vector<const pb::Message*> streamed() {
  std::vector<const pb::Message*> out;
  for (const MessagePtr& m : fixture().pongs) out.push_back(m.get());
  return out;
}

// One iteration formats all 10,000 messages, so the time shown is for the whole list.
void streamed_ours(benchmark::State& state) {
  auto messages = streamed();
  for (auto _ : state) benchmark::DoNotOptimize(ours(messages));
}
void streamed_baseline(benchmark::State& state) {
  auto messages = streamed();
  for (auto _ : state) benchmark::DoNotOptimize(baseline(messages));
}
void blob_ours(benchmark::State& state) {
  std::vector<const pb::Message*> messages{fixture().blob.get()};
  for (auto _ : state) benchmark::DoNotOptimize(ours(messages));
}
void blob_baseline(benchmark::State& state) {
  std::vector<const pb::Message*> messages{fixture().blob.get()};
  for (auto _ : state) benchmark::DoNotOptimize(baseline(messages));
}

}  // namespace

// main pairs the runs by the name before the last slash; if the two prefixes differ, no ratio is
// printed.
BENCHMARK(streamed_ours)->Name("format_10000_pongs/ours");
BENCHMARK(streamed_baseline)->Name("format_10000_pongs/baseline");
BENCHMARK(blob_ours)->Name("format_4mib_blob/ours");
BENCHMARK(blob_baseline)->Name("format_4mib_blob/baseline");
