// The real command table on the real dispatcher: the 19 names, where each runs (inline rows
// answer on the calling thread before dispatch returns, task rows never do), and their order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "shell/ipc/tests/recording_app.h"

namespace quelvar::app {
namespace {

using shell::testing::Answer;
using shell::testing::RecordingApp;

// Checks the command table against a hand-written list, kRows, which drives the first two tests.
// One test compares each table row with the list by position: name, placement and channel keys.
// The next sends each listed name through handle and records when and on which thread the answer
// comes. The last sends names that are not in the list and expects handle to decline them.
struct Row {
  std::string name;
  bool runs_inline;
};

const Row kRows[] = {
    {"cancel_http", true},
    {"install_source", true},
    {"web_agent_status", true},
    {"web_agent_revoke", true},
    {"web_agent_answer_pairing", true},
    {"web_agent_set_extra_origins", true},
    {"folder_sync_device_name", true},
    {"execute_http", false},
    {"execute_http_stream", false},
    {"local_model_list", false},
    {"local_model_chat", false},
    {"oauth2_authorize", false},
    {"execute_grpc", false},
    {"inspect_grpc_reflection", false},
    {"web_agent_set_enabled", false},
    {"folder_sync_list", false},
    {"folder_sync_read", false},
    {"folder_sync_write", false},
    {"folder_sync_remove", false},
};

TEST(CommandTable, HoldsTheNineteenNamesInOrder) {
  const auto& table = command_table();
  // Stops the test on a mismatch, because the loop below uses the table's index to read kRows and
  // a longer table would run past its end.
  ASSERT_EQ(table.size(), std::size(kRows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, kRows[i].name);
    EXPECT_EQ(table[i].placement == shell::Placement::inline_on_main, kRows[i].runs_inline) << kRows[i].name;
    // Only execute_http_stream names an argument that carries a channel; every other row must have
    // an empty list.
    EXPECT_EQ(table[i].channel_keys,
              kRows[i].name == "execute_http_stream" ? std::vector<std::string_view>{"onChunk"}
                                                     : std::vector<std::string_view>{})
        << kRows[i].name;
  }
}

TEST(CommandTable, InlineRowsAnswerOnTheCallingThreadAndTasksNever) {
  auto app = std::make_shared<RecordingApp>();
  for (const Row& row : kRows) {
    Answer answer;
    // Empty arguments: every row answers, with its first argument error or its result.
    shell::Invocation inv{row.name, nlohmann::json::object(), answer.resolver(), app};
    ASSERT_TRUE(handle(inv)) << row.name;
    if (row.runs_inline) {
      // Checked without waiting: an inline row must have answered by the time handle returns.
      ASSERT_TRUE(answer.ready()) << row.name;
      EXPECT_EQ(answer.thread(), std::this_thread::get_id()) << row.name;
    } else {
      // A task row may answer after handle has returned, so its thread is read only after this
      // wait.
      answer.wait();
      EXPECT_NE(answer.thread(), std::this_thread::get_id()) << row.name;
    }
    EXPECT_EQ(answer.count(), 1u) << row.name;
  }
}

TEST(CommandTable, UnknownAndWronglyCasedNamesAreNotHandled) {
  auto app = std::make_shared<RecordingApp>();
  // A near miss, two changes of case, the empty name and a trailing newline: names must match
  // exactly.
  for (const char* name : {"execute_https", "Cancel_http", "INSTALL_SOURCE", "", "cancel_http\n"}) {
    Answer answer;
    shell::Invocation inv{name, nlohmann::json::object(), answer.resolver(), app};
    EXPECT_FALSE(handle(inv)) << name;
    EXPECT_FALSE(inv.resolver.answered());
    // A declined call is still unanswered, so the test, as the caller, answers it.
    inv.resolver.reject(shell::command_not_found(inv.name));
  }
}

}  // namespace
}  // namespace quelvar::app
