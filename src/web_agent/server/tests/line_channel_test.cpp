// The line channel: pieces in order and joined for one write, the end when the last sender
// goes, dropping once the receiver is gone, and the watchers of its going.
#include "web_agent/server/line_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

namespace quelvar::web_agent::server {
namespace {

TEST(LineChannel, PendingPiecesAreTakenTogetherAndTheBodyEndsWithTheLastSender) {
  auto [sender, receiver] = make_line_channel();
  int wakes = 0;
  receiver.set_wake([&wakes] { ++wakes; });
  std::optional<LineSender> copy(sender);
  nlohmann::json value;
  value["z"] = 1;
  value["a"]["y"] = "x";
  value["a"]["b"] = nullptr;
  sender.send_line(value);
  copy->send("raw");
  std::string out;
  EXPECT_TRUE(receiver.take(out));
  EXPECT_EQ(out, "{\"a\":{\"b\":null,\"y\":\"x\"},\"z\":1}\nraw");
  EXPECT_EQ(wakes, 2);
  sender.release();
  EXPECT_EQ(wakes, 2);  // a sender is left
  out.clear();
  EXPECT_TRUE(receiver.take(out));
  copy->send("last");
  copy.reset();
  EXPECT_EQ(wakes, 4);  // the piece, then the end
  out.clear();
  EXPECT_TRUE(receiver.take(out));  // what was pending still comes out
  EXPECT_EQ(out, "last");
  EXPECT_FALSE(receiver.take(out));
}

TEST(LineChannel, OnceTheReceiverIsGonePiecesAreDroppedAndWatchersToldOnce) {
  auto [sender, receiver] = make_line_channel();
  int told = 0;
  int withdrawn_told = 0;
  auto watcher = sender.on_receiver_gone([&told] { ++told; });
  auto withdrawn = sender.on_receiver_gone([&withdrawn_told] { ++withdrawn_told; });
  withdrawn.reset();
  sender.send("pending");
  EXPECT_FALSE(sender.receiver_gone());
  receiver.close();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(withdrawn_told, 0);
  EXPECT_TRUE(sender.receiver_gone());
  sender.send("dropped");  // neither waits nor fails
  receiver.close();
  EXPECT_EQ(told, 1);
  // A watcher that starts after the receiver went is told at once, on its own thread.
  bool late = false;
  auto after = sender.on_receiver_gone([&late] { late = true; });
  EXPECT_TRUE(late);
  std::string out;
  EXPECT_FALSE(receiver.take(out));
  EXPECT_EQ(out, "");
}

TEST(LineChannel, AReceiverGoingOutOfScopeIsGone) {
  std::optional<LineSender> sender;
  bool told = false;
  std::shared_ptr<void> watcher;
  {
    auto [s, r] = make_line_channel();
    sender.emplace(std::move(s));
    watcher = sender->on_receiver_gone([&told] { told = true; });
  }
  EXPECT_TRUE(told);
  EXPECT_TRUE(sender->receiver_gone());
}

TEST(LineChannel, ManySendersOnManyThreadsLoseNoPiece) {
  auto [sender, receiver] = make_line_channel();
  std::atomic<int> wakes = 0;
  receiver.set_wake([&wakes] { ++wakes; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([copy = sender] {
      for (int i = 0; i < 1000; ++i) copy.send("x");
    });
  }
  sender.release();
  std::string out;
  while (receiver.take(out)) {
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(out.size(), 8000u);
  EXPECT_EQ(wakes.load(), 8001);
}

}  // namespace
}  // namespace quelvar::web_agent::server
