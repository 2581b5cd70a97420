// The call registry and its stop signal with real threads: cancels before and during waits, the
// receiver count behind cancel's answer, closed signals, reused identifiers, and the eventfd.
#include "http_exec/call_registry.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace quelvar::http {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr std::size_t kStop = 0;
constexpr std::size_t kTimer = 1;

Registration registered(const std::string& id) {
  auto registration = register_call(id);
  if (!registration) throw std::runtime_error(registration.message());
  return std::move(registration).value();
}

// Races `stopped` against a timer of `after`; records which of the two finished first.
asio::awaitable<void> race_task(std::optional<StopReceiver> receiver, std::chrono::milliseconds after,
                                std::size_t* winner) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, after);
  auto stop = stopped(std::move(receiver));
  auto tick = timer.async_wait(asio::use_awaitable);
  auto result = co_await (std::move(stop) || std::move(tick));
  *winner = result.index();
}

std::size_t race(std::optional<StopReceiver> receiver, std::chrono::milliseconds after) {
  asio::io_context io;
  std::size_t winner = 99;
  asio::co_spawn(io, race_task(std::move(receiver), after, &winner), asio::detached);
  io.run();
  return winner;
}

TEST(CallRegistry, ACancelBeforeTheFirstWaitCompletesItAtOnce) {
  auto call = registered("early");
  EXPECT_TRUE(cancel_call("early"));
  EXPECT_TRUE(call.receiver.is_stopped());
  // The timer would take far longer than any run: the stop has to win.
  EXPECT_EQ(race(call.receiver, 60s), kStop);
  pollfd wake{call.receiver.wake_fd(), POLLIN, 0};
  ASSERT_EQ(poll(&wake, 1, 0), 1);
  EXPECT_TRUE(wake.revents & POLLIN);
}

TEST(CallRegistry, CancellingTwiceAnswersTrueTwiceAndUnknownIdsFalse) {
  auto call = registered("twice");
  EXPECT_TRUE(cancel_call("twice"));
  EXPECT_TRUE(cancel_call("twice"));
  EXPECT_FALSE(cancel_call("never-registered"));
  EXPECT_FALSE(cancel_call("Twice"));  // exact bytes, letter case included
  EXPECT_FALSE(cancel_call("twice "));
}

TEST(CallRegistry, ACancelThatOvertakesTheRegistrationStopsTheCallOnce) {
  // The page's Stop can be handled before the task that registers its call has run.
  EXPECT_FALSE(cancel_call("overtaken"));
  auto call = registered("overtaken");
  EXPECT_TRUE(call.receiver.is_stopped());
  EXPECT_EQ(race(call.receiver, 60s), kStop);
  pollfd wake{call.receiver.wake_fd(), POLLIN, 0};
  ASSERT_EQ(poll(&wake, 1, 0), 1);
  // Used up by that call: the next one under the id runs.
  { auto leaving = std::move(call); }
  auto next = registered("overtaken");
  EXPECT_FALSE(next.receiver.is_stopped());
  EXPECT_EQ(race(next.receiver, 20ms), kTimer);
}

TEST(CallRegistry, ACancelAfterTheCallEndedNeverStopsALaterCall) {
  // A Stop that arrives just as its call ends, then a new call that reuses the id.
  { auto ended = registered("late-stop"); }
  EXPECT_FALSE(cancel_call("late-stop"));
  auto later = registered("late-stop");
  EXPECT_FALSE(later.receiver.is_stopped());
  // Nor does a cancel while the entry is there but nobody takes the value.
  std::optional<Registration> held = registered("no-receiver");
  { StopReceiver gone = std::move(held->receiver); }
  EXPECT_FALSE(cancel_call("no-receiver"));
  held.reset();
  EXPECT_FALSE(registered("no-receiver").receiver.is_stopped());
}

TEST(CallRegistry, CancelAnswersFalseOnceEveryReceiverIsGone) {
  std::optional<Registration> call = registered("released");
  {
    StopReceiver copy = call->receiver;  // a copy is a receiver of its own
    { StopReceiver gone = std::move(call->receiver); }
    EXPECT_TRUE(cancel_call("released"));
  }
  // The entry is still there (its guard lives) but nobody takes the value any more.
  EXPECT_FALSE(cancel_call("released"));
  call.reset();
  EXPECT_FALSE(cancel_call("released"));
}

TEST(CallRegistry, WithoutAReceiverOrClosedWhileFalseStoppedLosesToATimer) {
  EXPECT_EQ(race(std::nullopt, 20ms), kTimer);

  auto first = registered("closed");
  StopReceiver earlier = first.receiver;
  EXPECT_FALSE(earlier.is_closed());
  auto second = registered("closed");  // replaces the entry: the earlier signal closes
  EXPECT_TRUE(earlier.is_closed());
  EXPECT_FALSE(second.receiver.is_closed());
  EXPECT_EQ(race(earlier, 20ms), kTimer);
  // A cancel now reaches only the later call.
  EXPECT_TRUE(cancel_call("closed"));
  EXPECT_FALSE(earlier.is_stopped());
  EXPECT_TRUE(second.receiver.is_stopped());
  EXPECT_EQ(race(earlier, 20ms), kTimer);
  EXPECT_EQ(race(second.receiver, 60s), kStop);
}

TEST(CallRegistry, TwoRegistrationsOfOneIdEndingInEitherOrder) {
  for (const bool earlier_ends_first : {true, false}) {
    SCOPED_TRACE(earlier_ends_first ? "earlier guard ends first" : "later guard ends first");
    std::optional<Registration> earlier = registered("reused");
    std::optional<Registration> later = registered("reused");
    if (earlier_ends_first) {
      earlier.reset();
      // The earlier guard leaves the later registration alone: it can still be stopped.
      EXPECT_TRUE(cancel_call("reused"));
      EXPECT_TRUE(later->receiver.is_stopped());
      later.reset();
    } else {
      later.reset();
      EXPECT_FALSE(cancel_call("reused"));
      EXPECT_FALSE(earlier->receiver.is_stopped());
      earlier.reset();
    }
    EXPECT_FALSE(cancel_call("reused"));
    // The identifier is free again: a new registration works like a first one.
    auto fresh = registered("reused");
    EXPECT_TRUE(cancel_call("reused"));
  }
}

TEST(CallRegistry, AMovedGuardEndsItsRegistrationOnce) {
  auto call = registered("moved");
  std::optional<CallGuard> holder(std::move(call.guard));
  { CallGuard emptied = std::move(call.guard); }  // moved from: removes nothing
  EXPECT_TRUE(cancel_call("moved"));
  holder.reset();
  EXPECT_FALSE(cancel_call("moved"));
  EXPECT_TRUE(call.receiver.is_closed());
}

TEST(CallRegistry, TheEventfdWakesABlockedPoll) {
  auto call = registered("poll");
  pollfd wake{call.receiver.wake_fd(), POLLIN, 0};
  int polled = -2;
  // A minute-long poll: only the cancel can end it in any sane run.
  std::thread waiter([&] { polled = poll(&wake, 1, 60'000); });
  EXPECT_TRUE(cancel_call("poll"));
  waiter.join();
  EXPECT_EQ(polled, 1);
  EXPECT_TRUE(wake.revents & POLLIN);
}

TEST(CallRegistry, ACancelFromAnotherThreadWakesAWaitingCoroutine) {
  auto call = registered("async");
  asio::io_context io;
  std::size_t winner = 99;
  asio::co_spawn(io, race_task(call.receiver, 60s, &winner), asio::detached);
  std::thread runner([&] { io.run(); });
  EXPECT_TRUE(cancel_call("async"));
  runner.join();
  EXPECT_EQ(winner, kStop);
}

TEST(CallRegistry, OnStopWakesRegisteredWaitersOnceAndNoneThatLeft) {
  auto call = registered("waiters");
  int kept = 0, left = 0, late = 0;
  auto keep = call.receiver.on_stop([&] { ++kept; });
  { auto gone = call.receiver.on_stop([&] { ++left; }); }
  EXPECT_TRUE(cancel_call("waiters"));
  EXPECT_TRUE(cancel_call("waiters"));
  auto after = call.receiver.on_stop([&] { ++late; });  // already true: at once
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(late, 1);

  auto closing = registered("closing");
  int woken = 0;
  auto waiter = closing.receiver.on_stop([&] { ++woken; });
  auto replacement = registered("closing");  // closes the first signal while false
  EXPECT_TRUE(cancel_call("closing"));
  EXPECT_EQ(woken, 0);
}

TEST(CallRegistry, AgentKeysShareTheNameSpace) {
  auto agent = registered("agent|https://app.example|c1");
  auto page = registered("agent|x");
  EXPECT_TRUE(cancel_call("agent|https://app.example|c1"));
  EXPECT_FALSE(page.receiver.is_stopped());
}

}  // namespace
}  // namespace quelvar::http
