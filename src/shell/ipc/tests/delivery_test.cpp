// The ordered road to a web view: replies after their call's channel messages, each thread's
// channel order kept, one end mark per channel, the batch form the page parses, and listeners.
#include "shell/ipc/delivery.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "shell/ipc/app_handle.h"
#include "shell/ipc/channel.h"
#include "shell/ipc/invocation.h"
#include "shell/ipc/listeners.h"

using namespace quelvar::shell;

namespace {

// An application handle whose channel traffic goes into one delivery queue, as the window's does.
class QueueApp final : public AppHandle {
 public:
  // An event loops back into this object: the table sends on each matching listener's channel,
  // which calls channel_message below, so events share one queue with replies and other channel
  // traffic.
  void emit(std::string_view event, std::string payload_json) override { listeners.emit(event, payload_json); }
  // Runs the work at once on the caller's thread; these tests have no main loop.
  void post_to_main(std::function<void()> work) override { work(); }
  void request_window(WindowRequest) override {}
  void channel_message(std::string_view id, std::uint64_t index, std::string text) override {
    queue.push({Delivery::Kind::message, std::string(id), index, false, std::move(text)});
  }
  void channel_end(std::string_view id, std::uint64_t count) override {
    // For an end mark the number is the count of messages sent, one past the last index. The flag
    // is the ok of replies and means nothing here.
    queue.push({Delivery::Kind::end, std::string(id), count, false, {}});
  }
  DeliveryQueue queue;
  EventListeners listeners;
};

}  // namespace

// Eight calls each send 200 messages, drop their channel and then answer, while a consumer drains
// the queue in parallel. The order is checked afterwards, on one list in the order the deliveries
// were taken.
TEST(DeliveryQueue, RepliesNeverOvertakeTheirCallsChannelMessages) {
  auto app = std::make_shared<QueueApp>();
  constexpr int kCalls = 8;
  constexpr int kMessages = 200;
  // Needs no lock: only the consumer touches it until the join, and only the test thread after
  // that.
  std::vector<Delivery> seen;
  std::atomic<bool> stop = false;
  std::thread consumer([&] {
    while (!stop) {
      for (auto& d : app->queue.take()) seen.push_back(std::move(d));
    }
  });
  std::vector<std::thread> calls;
  for (int c = 0; c < kCalls; ++c) {
    calls.emplace_back([&, c] {
      Resolver resolver([&app, c](Reply reply) {
        // A reply belongs to no channel, so its number carries the call's index, from which the
        // checks rebuild the channel name.
        app->queue.push({Delivery::Kind::reply, {}, static_cast<std::uint64_t>(c), reply.ok, std::move(reply.text)});
      });
      {
        // The inner block ends the channel before the answer, so the end mark is queued ahead of
        // the reply.
        Channel channel(app, "call" + std::to_string(c));
        for (int i = 0; i < kMessages; ++i) channel.send(std::to_string(i));
      }
      resolver.resolve("null");
    });
  }
  // The callers are joined before the consumer is stopped, so nothing is pushed after the final
  // take, which collects whatever the consumer's last round missed.
  for (auto& t : calls) t.join();
  stop = true;
  consumer.join();
  for (auto& d : app->queue.take()) seen.push_back(std::move(d));

  // Holds the index expected next on each channel, which is also the count of messages seen so
  // far.
  std::map<std::string, std::uint64_t> next;
  std::map<std::string, int> ends;
  for (const Delivery& d : seen) {
    if (d.kind == Delivery::Kind::message) {
      // This lookup also enters the channel with 0 end marks, so a channel that never gets one
      // fails the count of 1 below.
      EXPECT_EQ(ends[d.channel], 0) << "a message after the end mark of " << d.channel;
      EXPECT_EQ(d.number, next[d.channel]) << d.channel;
      EXPECT_EQ(d.text, std::to_string(d.number));
      ++next[d.channel];
    } else if (d.kind == Delivery::Kind::end) {
      EXPECT_EQ(d.number, static_cast<std::uint64_t>(kMessages));
      ++ends[d.channel];
    } else {
      // The reply numbered 3 needs next["call3"] to be 200 by now; a smaller value means the reply
      // came out ahead of some message.
      EXPECT_EQ(next["call" + std::to_string(d.number)], static_cast<std::uint64_t>(kMessages))
          << "the reply of call " << d.number << " overtook its messages";
    }
  }
  EXPECT_EQ(next.size(), static_cast<std::size_t>(kCalls));
  for (const auto& [id, count] : ends) EXPECT_EQ(count, 1) << id;
  EXPECT_EQ(ends.size(), static_cast<std::size_t>(kCalls));
}

// Only the push into an empty queue returns true, so a burst asks for one drain; taking everything
// makes the next push ask again.
TEST(DeliveryQueue, PushSaysWhenADrainIsNeeded) {
  DeliveryQueue queue;
  EXPECT_TRUE(queue.push({}));
  EXPECT_FALSE(queue.push({}));
  EXPECT_EQ(queue.take().size(), 2u);
  EXPECT_TRUE(queue.push({}));
}

TEST(Batch, TextCarriesRawMessagesAndEndMarks) {
  const std::vector<Delivery> items = {
      {Delivery::Kind::message, "1", 0, false, R"({"a":"\u00e9"})"},
      {Delivery::Kind::message, "1", 1, false, "[1,2]"},
      {Delivery::Kind::end, "1", 2, false, {}},
      {Delivery::Kind::message, "x\"y", 0, false, "null"},
  };
  const std::string text = batch_text(items);
  EXPECT_EQ(text, R"([[0,"1",0,{"a":"\u00e9"}],[0,"1",1,[1,2]],[1,"1",2],[0,"x\"y",0,null]])");
  EXPECT_NO_THROW((void)nlohmann::json::parse(text));
  EXPECT_EQ(batch_text({}), "[]");
}

TEST(Batch, APayloadIsNamedByItsIdInsteadOfCarried) {
  const std::vector<Delivery> items = {
      {Delivery::Kind::payload, "1", 0, false, "17"},
      {Delivery::Kind::message, "1", 1, false, "[1]"},
      {Delivery::Kind::end, "1", 2, false, {}},
  };
  // A payload entry has code 2, and its text is written as a quoted string, "17", where a
  // message's text would go in raw.
  EXPECT_EQ(batch_text(items), R"([[2,"1",0,"17"],[0,"1",1,[1]],[1,"1",2]])");
}

TEST(Batch, StopsAtAReplyAndAtTheSizeLimitButTakesAtLeastOne) {
  auto msg = [](std::size_t size) { return Delivery{Delivery::Kind::message, "c", 0, false, std::string(size, '1')}; };
  const Delivery reply{Delivery::Kind::reply, {}, 1, true, "null"};
  const std::deque<Delivery> mixed = {msg(10), msg(10), reply, msg(10)};
  // The 20 characters are far below the limit; it is the reply that ends the batch.
  EXPECT_EQ(batch_length(mixed, 1000), 2u);
  // A reply at the front gives 0, so the minimum of one holds only for other deliveries.
  EXPECT_EQ(batch_length({reply, msg(10)}, 1000), 0u);
  // The first message alone exceeds the limit but is still taken, or the queue could never move
  // past it.
  EXPECT_EQ(batch_length({msg(5000), msg(10)}, 1000), 1u);
  // Two messages make 800; a third would make 1200.
  EXPECT_EQ(batch_length({msg(400), msg(400), msg(400)}, 1000), 2u);
}

TEST(EventListeners, ListenersOfTheEventGetEachPayloadUntilRemoved) {
  auto app = std::make_shared<QueueApp>();
  const auto a = app->listeners.add("x", Channel(app, "a"));
  const auto b = app->listeners.add("y", Channel(app, "b"));
  EXPECT_NE(a, b);
  app->emit("x", R"({"n":1})");
  app->emit("y", "2");
  app->emit("nobody", "3");
  app->listeners.remove("x", b);  // wrong event: nothing removed
  // Removal drops the table's channel, so its end mark is queued here, before the last emit.
  app->listeners.remove("x", a);
  app->emit("x", "4");
  const auto seen = app->queue.take();
  // Two events and one end mark: "nobody" and the late "4" reach no one, and listener b is still
  // registered, so it has no end mark.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].channel, "a");
  EXPECT_EQ(seen[0].text, R"({"event":"x","id":)" + std::to_string(a) + R"(,"payload":{"n":1}})");
  EXPECT_EQ(seen[1].channel, "b");
  EXPECT_EQ(seen[1].text, R"({"event":"y","id":)" + std::to_string(b) + R"(,"payload":2})");
  EXPECT_EQ(seen[2].kind, Delivery::Kind::end);
  EXPECT_EQ(seen[2].channel, "a");
  EXPECT_EQ(seen[2].number, 1u);
}

// Both listeners share one event, and neither was sent anything, so each end mark carries the
// count 0.
TEST(EventListeners, ClearEndsEveryListenerAndLaterEventsReachNobody) {
  auto app = std::make_shared<QueueApp>();
  app->listeners.add("x", Channel(app, "a"));
  app->listeners.add("x", Channel(app, "b"));
  app->listeners.clear();
  app->emit("x", "1");
  const auto seen = app->queue.take();
  ASSERT_EQ(seen.size(), 2u);
  for (const Delivery& d : seen) {
    EXPECT_EQ(d.kind, Delivery::Kind::end);
    EXPECT_EQ(d.number, 0u);
  }
}
