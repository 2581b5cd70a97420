// The dispatcher with a table of its own: inline commands on the calling thread before
// dispatch returns, tasks on the pool, concurrently and in any order of finishing.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "shell/ipc/arguments.h"
#include "shell/ipc/dispatch.h"
#include "shell/ipc/tests/recording_app.h"

namespace quelvar::shell {
namespace {

namespace asio = boost::asio;
using testing::Answer;
using testing::RecordingApp;

// What the task commands of the test table wait for, handed in through a process-wide slot
// because task bodies are plain coroutine functions.
struct Gates {
  std::promise<void> first_started;
  std::shared_future<void> release_first;
};
Gates* gates = nullptr;

asio::awaitable<Reply> slow_task(Invocation inv) {
  gates->first_started.set_value();
  gates->release_first.wait();  // holds a pool thread, as a long call would
  co_return resolved("\"slow\"");
}

asio::awaitable<Reply> quick_task(Invocation inv) {
  const std::string id = text_argument(inv, "id");
  co_return resolved("\"" + id + "\"");
}

asio::awaitable<Reply> failing_task(Invocation) {
  throw std::runtime_error("the body failed");
  co_return resolved("null");
}

const CommandTable& table() {
  static const CommandTable t = {
      {"echo", Placement::inline_on_main, [](const Invocation& inv) { return resolved(inv.args.dump()); }, {}, {}},
      {"needs_id", Placement::inline_on_main,
       [](const Invocation& inv) { return resolved("\"" + text_argument(inv, "id") + "\""); }, {}, {}},
      {"slow", Placement::task, {}, slow_task, {}},
      {"quick", Placement::task, {}, quick_task, {}},
      {"failing", Placement::task, {}, failing_task, {}},
  };
  return t;
}

class Dispatch : public ::testing::Test {
 protected:
  bool run(const std::string& name, const std::string& args, Answer& answer) {
    Invocation inv{name, nlohmann::json::parse(args), answer.resolver(), app_};
    return dispatch(table(), inv);
  }
  std::shared_ptr<RecordingApp> app_ = std::make_shared<RecordingApp>();
};

TEST_F(Dispatch, InlineCommandsAnswerOnTheCallingThreadBeforeReturning) {
  Answer answer;
  EXPECT_TRUE(run("echo", R"({"b":1,"a":2})", answer));
  ASSERT_TRUE(answer.ready());
  EXPECT_EQ(answer.thread(), std::this_thread::get_id());
  EXPECT_EQ(answer.wait().text, R"({"a":2,"b":1})");

  Answer bad;
  EXPECT_TRUE(run("needs_id", "{}", bad));
  ASSERT_TRUE(bad.ready());
  EXPECT_FALSE(bad.wait().ok);
  EXPECT_EQ(bad.wait().text, "invalid args `id` for command `needs_id`: command needs_id missing required key id");
}

TEST_F(Dispatch, UnknownNamesAreLeftToTheCaller) {
  Answer answer;
  Invocation inv{"Echo", nlohmann::json::object(), answer.resolver(), app_};
  EXPECT_FALSE(dispatch(table(), inv));
  EXPECT_EQ(inv.name, "Echo");  // untouched: the caller still answers it
  EXPECT_FALSE(inv.resolver.answered());
  inv.resolver.reject(command_not_found(inv.name));
  EXPECT_EQ(answer.wait().text, "Command Echo not found");
}

TEST_F(Dispatch, TasksRunConcurrentlyAndALaterOneMayFinishFirst) {
  std::promise<void> release;
  Gates g{{}, release.get_future().share()};
  gates = &g;
  auto started = g.first_started.get_future();

  Answer slow, quick, inline_answer;
  EXPECT_TRUE(run("slow", "{}", slow));
  started.wait();  // the first task is running and holds its thread
  EXPECT_TRUE(run("quick", R"({"id":"second"})", quick));
  EXPECT_EQ(quick.wait().text, "\"second\"");
  EXPECT_NE(quick.thread(), std::this_thread::get_id());
  // An inline command answers while the first task is still running.
  EXPECT_TRUE(run("echo", "{}", inline_answer));
  EXPECT_TRUE(inline_answer.ready());
  EXPECT_FALSE(slow.ready());

  release.set_value();
  EXPECT_EQ(slow.wait().text, "\"slow\"");
  EXPECT_NE(slow.thread(), std::this_thread::get_id());
  gates = nullptr;
}

TEST_F(Dispatch, TaskArgumentErrorsAndFailuresReject) {
  Answer missing, failing;
  EXPECT_TRUE(run("quick", R"({"id":3})", missing));
  EXPECT_EQ(missing.wait().text, "invalid args `id` for command `quick`: invalid type: integer `3`, expected a string");
  EXPECT_TRUE(run("failing", "{}", failing));
  EXPECT_FALSE(failing.wait().ok);
  EXPECT_EQ(failing.wait().text, "the body failed");
  EXPECT_EQ(failing.count(), 1u);
}

}  // namespace
}  // namespace quelvar::shell
