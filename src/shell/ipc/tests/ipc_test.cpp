// The IPC core with real threads: one answer per call, channel order and end mark, the
// argument frames, and the shared state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "shell/ipc/arguments.h"
#include "shell/ipc/channel.h"
#include "shell/ipc/invocation.h"
#include "shell/ipc/tests/recording_app.h"

namespace quelvar::shell {
namespace {

using testing::Answer;
using testing::RecordingApp;

// Eight threads race on copies of one resolver, even ones resolving and odd ones rejecting. Either
// kind may win, so only the number of answers is checked.
TEST(Resolver, TheFirstOfManyAnswersWins) {
  Answer answer;
  {
    const Resolver resolver = answer.resolver();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([resolver, i] {
        if (i % 2 == 0) resolver.resolve(std::to_string(i));
        else resolver.reject("no " + std::to_string(i));
      });
    }
    for (auto& t : threads) t.join();
    // This copy never answered itself; it reports true because the copies share one answered
    // state.
    EXPECT_TRUE(resolver.answered());
  }
  EXPECT_EQ(answer.count(), 1u);  // nor did dropping the answered resolver add one
}

TEST(Resolver, ADroppedUnansweredCallIsRejected) {
  Answer answer;
  {
    const Resolver resolver = answer.resolver();
    const Resolver copy = resolver;  // the last copy decides
  }
  // Both copies must be gone by now: the rejection comes from dropping the last one, and without
  // it this wait would never return.
  const Reply reply = answer.wait();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "The background job was cancelled");
  EXPECT_EQ(answer.count(), 1u);
}

// A dispatcher that returns false has left the call unanswered, and deliver_call then rejects it
// with the name exactly as it was sent.
TEST(DeliverCall, AnUnknownNameIsNotFound) {
  Answer answer;
  auto app = std::make_shared<RecordingApp>();
  deliver_call([](Invocation&) { return false; }, {"Cancel_http", nlohmann::json::object(), answer.resolver(), app});
  const Reply reply = answer.wait();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "Command Cancel_http not found");
  EXPECT_EQ(answer.count(), 1u);
}

// Eight threads send 500 messages each through copies of one channel, which share one index count
// and one end mark.
TEST(Channel, EachThreadKeepsItsOrderAndOneEndMarkFollows) {
  auto app = std::make_shared<RecordingApp>();
  constexpr int kThreads = 8, kEach = 500;
  {
    const Channel channel(app, "7");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([channel, t] {  // each thread holds its own copy
        for (int i = 0; i < kEach; ++i) channel.send(std::to_string(t) + ":" + std::to_string(i));
      });
    }
    for (auto& t : threads) t.join();
    // The threads' copies are finished but the outer channel still lives, so no end mark may exist
    // yet. Reading the record without its lock is fine once the threads are joined.
    EXPECT_TRUE(std::none_of(app->channel.begin(), app->channel.end(), [](const auto& e) { return e.end; }));
  }
  // 8 × 500 messages plus the end mark make 4001 entries.
  ASSERT_EQ(app->channel.size(), std::size_t{kThreads * kEach + 1});
  // Maps a thread's number to the message number expected from it next.
  std::map<int, int> next;
  for (std::size_t i = 0; i < kThreads * kEach; ++i) {
    const auto& event = app->channel[i];
    EXPECT_FALSE(event.end);
    EXPECT_EQ(event.id, "7");
    // The index runs across all threads, so taking an index and delivering the message must act as
    // one step; otherwise two threads could deliver in swapped order.
    EXPECT_EQ(event.index, i);  // delivered in index order
    const auto colon = event.text.find(':');
    const int thread = std::stoi(event.text.substr(0, colon));
    // The text "3:17" must be the eighteenth message seen from thread 3; the expected number is
    // compared first and then advanced.
    EXPECT_EQ(std::stoi(event.text.substr(colon + 1)), next[thread]++);
  }
  EXPECT_TRUE(app->channel.back().end);
  // The end mark carries the count, 4000, while the last message has index 3999.
  EXPECT_EQ(app->channel.back().index, std::uint64_t{kThreads * kEach});
}

// Builds a call for the argument readers alone. They report by throwing, so the resolver discards
// its reply, including the rejection sent when the unanswered call is dropped. The handle may stay
// null for readers that need no application.
Invocation call(std::string name, const std::string& args, std::shared_ptr<AppHandle> app = nullptr) {
  return {std::move(name), nlohmann::json::parse(args), Resolver([](Reply) {}), std::move(app)};
}

// Gives the error text, or "read" on success, so that good and bad input fit in one table. Only
// ArgumentError is caught; another exception escapes and fails the test.
std::string error_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const ArgumentError& e) {
    return e.what();
  }
  return "read";
}

TEST(Arguments, Frames) {
  const auto text = [](const char* args) {
    return error_of([&] { text_argument(call("cmd", args), "key"); });
  };
  const auto boolean = [](const char* args) {
    return error_of([&] { boolean_argument(call("cmd", args), "key"); });
  };
  const auto texts = [](const char* args) {
    return error_of([&] { texts_argument(call("cmd", args), "key"); });
  };
  // The optional reader accepts a missing key and null, but a value that is present must still be
  // a non-negative integer.
  const auto number = [](const char* args) {
    return error_of([&] { optional_uint64_argument(call("cmd", args), "key"); });
  };
  const std::string frame = "invalid args `key` for command `cmd`: ";
  // The readers run while this array is being built; the loop below only compares the collected
  // texts.
  const std::pair<std::string, std::string> cases[] = {
      {text("{}"), frame + "command cmd missing required key key"},
      {text(R"({"Key":"a"})"), frame + "command cmd missing required key key"},  // keys match exactly
      {text(R"({"key":"a"})"), "read"},
      {text(R"({"key":null})"), frame + "invalid type: null, expected a string"},
      {text(R"({"key":1.5})"), frame + "invalid type: floating point `1.5`, expected a string"},
      {text(R"({"key":{}})"), frame + "invalid type: map, expected a string"},
      {boolean(R"({"key":"yes"})"), frame + "invalid type: string \"yes\", expected a boolean"},
      {boolean(R"({"key":false})"), "read"},
      {texts(R"({"key":["a",null]})"), frame + "invalid type: null, expected a string"},
      {texts(R"({"key":{"a":1}})"), frame + "invalid type: map, expected a sequence"},
      {texts(R"({"key":[]})"), "read"},
      {number("{}"), "read"},
      {number(R"({"key":null})"), "read"},
      {number(R"({"key":"5"})"), frame + "invalid type: string \"5\", expected uint64_t"},
      {number(R"({"key":-1})"), frame + "invalid value: integer `-1`, expected uint64_t"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(Arguments, ValuesAndNullOnlyAbsentForTheOptionalNumber) {
  // The JSON escape is decoded, so the command receives é as its two UTF-8 bytes.
  EXPECT_EQ(text_argument(call("c", R"({"key":"a\u00e9"})"), "key"), "a\xC3\xA9");
  EXPECT_EQ(texts_argument(call("c", R"({"key":["x","y"]})"), "key"), (std::vector<std::string>{"x", "y"}));
  // The largest 64-bit value shows that the number passes through neither a signed integer nor a
  // double, which could not hold it exactly.
  EXPECT_EQ(optional_uint64_argument(call("c", R"({"key":18446744073709551615})"), "key"),
            std::uint64_t{18446744073709551615u});
  EXPECT_EQ(optional_uint64_argument(call("c", R"({"key":null})"), "key"), std::nullopt);
  // The untyped reader hands null over as a value; refusing it is left to the typed readers.
  EXPECT_TRUE(argument_value(call("c", R"({"key":null})"), "key").is_null());
}

// A channel argument is a string of the marker prefix followed by an id. The prefix with no id
// after it is refused with the same error as any other string.
TEST(Arguments, ChannelMarkers) {
  auto app = std::make_shared<RecordingApp>();
  const auto channel_error = [&](const char* args) {
    return error_of([&] { channel_argument(call("cmd", args, app), "onChunk"); });
  };
  const std::string frame = "invalid args `onChunk` for command `cmd`: ";
  EXPECT_EQ(channel_error("{}"), frame + "command cmd missing required key onChunk");
  EXPECT_EQ(channel_error(R"({"onChunk":"x"})"), frame + "invalid type: string \"x\", expected an IPC channel");
  EXPECT_EQ(channel_error(R"({"onChunk":"__QUELVAR_CHANNEL__:"})"),
            frame + "invalid type: string \"__QUELVAR_CHANNEL__:\", expected an IPC channel");
  EXPECT_EQ(channel_error(R"({"onChunk":12})"), frame + "invalid type: integer `12`, expected an IPC channel");
  EXPECT_EQ(channel_error(R"({"onChunk":{"id":12}})"), frame + "invalid type: map, expected an IPC channel");

  {
    // The invocation is a temporary that ends with this statement, so the channel must keep what
    // it needs for sending by itself.
    const Channel channel = channel_argument(call("cmd", R"({"onChunk":"__QUELVAR_CHANNEL__:42"})", app), "onChunk");
    EXPECT_EQ(channel.id(), "42");
    channel.send(R"({"n":1})");
  }
  // The message at index 0, then the end mark with count 1 that the closing block caused.
  ASSERT_EQ(app->channel.size(), 2u);
  EXPECT_EQ(app->channel[0].text, R"({"n":1})");
  EXPECT_EQ(app->channel[0].id, "42");
  EXPECT_TRUE(app->channel[1].end);
  EXPECT_EQ(app->channel[1].index, 1u);
}

struct Agent {
  int value = 0;
};

// Lookup goes by exact type and gives null when nothing is registered: asking for int finds
// nothing, although an Agent holding an int is there.
TEST(SharedState, RegisteredOnceAndFoundByType) {
  RecordingApp app;
  EXPECT_EQ(app.state().get<Agent>(), nullptr);
  app.state().manage(std::make_shared<Agent>(Agent{5}));
  ASSERT_NE(app.state().get<Agent>(), nullptr);
  EXPECT_EQ(app.state().get<Agent>()->value, 5);
  EXPECT_EQ(app.state().get<int>(), nullptr);
}

// The call carries "agent": 5, yet the state is missing until it is registered, and then the value
// is 9. The name passed in serves the error text, not a lookup in the arguments.
TEST(SharedState, InjectedIntoCommandsNeverFromTheArguments) {
  auto app = std::make_shared<RecordingApp>();
  const Invocation inv{"web_agent_status", nlohmann::json::parse(R"({"agent":5})"), Resolver([](Reply) {}), app};
  EXPECT_EQ(error_of([&] { injected_state<Agent>(inv, "agent"); }),
            "invalid args `agent` for command `web_agent_status`: state not managed for agent");
  // The same invocation succeeds after this, since the state is looked up through the application
  // at each request.
  app->state().manage(std::make_shared<Agent>(Agent{9}));
  EXPECT_EQ(injected_state<Agent>(inv, "agent")->value, 9);
}

}  // namespace
}  // namespace quelvar::shell

namespace quelvar::shell {
namespace {

// Changes the environment of the whole process, so the old values are put back at the end. The
// checks are EXPECT rather than ASSERT, so a mismatch still reaches that restore.
TEST(ConfigDir, FollowsXdgConfigHomeThenHome) {
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied before the first setenv, because later changes to the environment may invalidate the
  // pointers getenv returned.
  const std::string xdg = saved_xdg ? saved_xdg : "", home = saved_home ? saved_home : "";

  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("HOME", "/home/q", 1);
  EXPECT_EQ(config_dir(), std::filesystem::path("/cfg/com.movrane.desktop"));
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(config_dir(), std::filesystem::path("/home/q/.config/com.movrane.desktop"));
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(config_dir(), std::filesystem::path("/home/q/.config/com.movrane.desktop"));

  // XDG_CONFIG_HOME was unset just above, so only an earlier value needs restoring; HOME still
  // holds the test's path and must be removed if it was not set before.
  if (saved_xdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  if (saved_home) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace quelvar::shell
