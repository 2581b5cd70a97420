// The semaphore and the change notification on a real io_context with C++20 coroutines:
// FIFO order, permits back on every path, cancellation, and no lost wakes.
#include "web_agent/mod/async.h"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quelvar::web_agent {
namespace {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;

// Drives Semaphore and ChangeNotify with plain handlers and with coroutines, mostly on one thread,
// so that each poll or run marks the point where handlers execute. A poll that drains the last
// work leaves the context stopped, which is why a restart usually follows before it is driven
// again. Permits are parked in variables outside the handlers, and dropping them is what releases
// them. The counts from available(), waiting() and registered() then show that nothing leaked.
TEST(Semaphore, SeventeenWaitersOnSixteenPermitsResumeInArrivalOrder) {
  asio::io_context io;
  Semaphore semaphore(16);
  std::vector<int> order;
  std::vector<Semaphore::Permit> held;
  // Waiter i asks for a permit; the first 16 keep theirs, so the 17th must wait.
  for (int i = 0; i < 17; ++i) {
    // `i` is copied because a handler may run after the loop has moved on; the shared vectors are
    // captured by reference and outlive the handlers.
    semaphore.async_acquire(
        asio::bind_executor(io, [&, i](boost::system::error_code ec, Semaphore::Permit permit) {
          ASSERT_FALSE(ec);
          order.push_back(i);
          held.push_back(std::move(permit));
        }));
  }
  io.poll();
  io.restart();
  ASSERT_EQ(order.size(), 16u);
  EXPECT_EQ(semaphore.waiting(), 1u);
  EXPECT_EQ(semaphore.available(), 0u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(order[i], i);

  // A newcomer arriving after the 17th must not overtake it when a permit comes back.
  semaphore.async_acquire(
      asio::bind_executor(io, [&](boost::system::error_code ec, Semaphore::Permit permit) {
        ASSERT_FALSE(ec);
        order.push_back(17);
        held.push_back(std::move(permit));
      }));
  // Erasing the front shifts the others down by move assignment, so exactly one of the 16 permits
  // is released and 15 stay held.
  held.erase(held.begin());  // one permit comes back
  io.poll();
  io.restart();
  ASSERT_EQ(order.size(), 17u);
  // Waiter 16 is the 17th to arrive; the newcomer, 17, is the one still counted as waiting.
  EXPECT_EQ(order[16], 16);
  EXPECT_EQ(semaphore.waiting(), 1u);

  // Releases all 16 permits. The newcomer's handler then puts its own permit into `held` during
  // the run, so a second clear is needed before all 16 are available.
  held.clear();
  io.run();
  EXPECT_EQ(order.back(), 17);
  held.clear();
  EXPECT_EQ(semaphore.available(), 16u);
  EXPECT_EQ(semaphore.waiting(), 0u);
}

TEST(Semaphore, PermitComesBackWhenTheCoroutineThrows) {
  asio::io_context io;
  Semaphore semaphore(1);
  bool caught = false;
  asio::co_spawn(
      io,
      [&]() -> awaitable<void> {
        auto permit = co_await semaphore.async_acquire(use_awaitable);
        EXPECT_EQ(semaphore.available(), 0u);
        // `permit` is a local of the coroutine, so unwinding destroys it before the completion
        // handler receives the exception.
        throw std::runtime_error("execution failed");
      },
      [&](std::exception_ptr e) { caught = e != nullptr; });
  io.run();
  EXPECT_TRUE(caught);
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(Semaphore, CancelledWaiterLeavesTheQueueAndTheNextOneGetsThePermit) {
  asio::io_context io;
  Semaphore semaphore(1);
  std::optional<Semaphore::Permit> first;
  semaphore.async_acquire(asio::bind_executor(
      io, [&](boost::system::error_code, Semaphore::Permit p) { first = std::move(p); }));
  io.poll();
  io.restart();
  // The only permit has to be out from here on, or the two acquires below would succeed instead of
  // queueing.
  ASSERT_TRUE(first && *first);

  asio::cancellation_signal cancel;
  boost::system::error_code cancelled_ec;
  // Starts as true so that the later check also fails when the cancelled handler never runs.
  bool cancelled_had_permit = true;
  semaphore.async_acquire(asio::bind_cancellation_slot(
      cancel.slot(),
      asio::bind_executor(io, [&](boost::system::error_code ec, Semaphore::Permit p) {
        cancelled_ec = ec;
        cancelled_had_permit = static_cast<bool>(p);
      })));
  bool third_got = false;
  semaphore.async_acquire(asio::bind_executor(
      io, [&](boost::system::error_code ec, Semaphore::Permit p) { third_got = !ec && p; }));
  EXPECT_EQ(semaphore.waiting(), 2u);

  // The permit is still held by `first`, so the fall from 2 waiters to 1 comes from the
  // cancellation alone.
  cancel.emit(asio::cancellation_type::terminal);
  io.poll();
  io.restart();
  EXPECT_EQ(cancelled_ec, asio::error::operation_aborted);
  EXPECT_FALSE(cancelled_had_permit);
  EXPECT_EQ(semaphore.waiting(), 1u);

  first.reset();  // the permit skips the cancelled waiter
  io.run();
  EXPECT_TRUE(third_got);
  EXPECT_EQ(semaphore.available(), 1u);  // the third dropped its permit after the handler
  // A cancellation after completion changes nothing.
  cancel.emit(asio::cancellation_type::terminal);
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(Semaphore, WaitRacedAgainstATimerGivesThePermitBackOnTimeout) {
  using namespace asio::experimental::awaitable_operators;
  asio::io_context io;
  Semaphore semaphore(1);
  std::optional<Semaphore::Permit> holder;
  semaphore.async_acquire(asio::bind_executor(
      io, [&](boost::system::error_code, Semaphore::Permit p) { holder = std::move(p); }));
  io.poll();
  io.restart();
  bool timer_won = false;
  asio::co_spawn(
      io,
      [&]() -> awaitable<void> {
        asio::steady_timer timer(io, std::chrono::milliseconds(1));
        // The permit is held throughout the race, so only the timer can win. The operator then
        // cancels the acquire and resumes once both sides have ended; index 1 is the timer's side.
        auto result =
            co_await (semaphore.async_acquire(use_awaitable) || timer.async_wait(use_awaitable));
        timer_won = result.index() == 1;
      },
      asio::detached);
  io.run();
  EXPECT_TRUE(timer_won);
  // Checked before the holder lets go: an abandoned waiter would still be in the queue here.
  EXPECT_EQ(semaphore.waiting(), 0u);
  holder.reset();
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(Semaphore, WaitersResumeOnTheirOwnExecutors) {
  asio::io_context a, b;
  Semaphore semaphore(1);
  std::optional<Semaphore::Permit> holder;
  semaphore.async_acquire(asio::bind_executor(
      a, [&](boost::system::error_code, Semaphore::Permit p) { holder = std::move(p); }));
  a.poll();
  a.restart();
  std::thread::id resumed_on;
  // Queued while the permit is out and bound to `b`, although the release below happens on the
  // main thread. The unnamed permit is dropped when the handler ends.
  semaphore.async_acquire(asio::bind_executor(b, [&](boost::system::error_code, Semaphore::Permit) {
    resumed_on = std::this_thread::get_id();
  }));
  std::thread runner([&] { b.run(); });  // b has pending work: runs until the waiter resumes
  // Read before the join, after which the thread object no longer has this id.
  auto runner_id = runner.get_id();
  holder.reset();  // released on this thread
  runner.join();
  EXPECT_EQ(resumed_on, runner_id);
  EXPECT_NE(resumed_on, std::this_thread::get_id());
}

TEST(Semaphore, PermitComesBackWhenTheHolderIsCancelledMidExecution) {
  asio::io_context io;
  Semaphore semaphore(1);
  asio::cancellation_signal cancel;
  std::exception_ptr ended;
  bool held = false;
  asio::co_spawn(
      io,
      [&]() -> awaitable<void> {
        auto permit = co_await semaphore.async_acquire(use_awaitable);
        held = true;
        asio::steady_timer long_call(io, std::chrono::hours(1));
        co_await long_call.async_wait(use_awaitable);  // the execution, cancelled below
      },
      asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e) { ended = e; }));
  // The coroutine is now suspended on its hour-long timer, which keeps the context from stopping,
  // so the later run needs no restart.
  io.poll();
  ASSERT_TRUE(held);
  EXPECT_EQ(semaphore.available(), 0u);
  // The signal passes through the coroutine to the timer wait, whose co_await throws. Unwinding
  // then destroys the permit, and the exception ends up in `ended`.
  cancel.emit(asio::cancellation_type::terminal);
  io.run();
  EXPECT_TRUE(ended);
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(Semaphore, NeverMorePermitsHeldThanItHasUnderManyThreads) {
  asio::io_context io;
  Semaphore semaphore(16);
  std::atomic<int> inside = 0, most = 0, finished = 0;
  for (int i = 0; i < 400; ++i) {
    asio::co_spawn(
        io,
        [&]() -> awaitable<void> {
          auto permit = co_await semaphore.async_acquire(use_awaitable);
          int now = ++inside;
          // Raises `most` to `now` unless it is already as high. A failed exchange reloads `seen`:
          // with now at 5, if another thread has just stored 6, the condition turns false and the
          // loop ends.
          for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
          }
          co_await asio::post(io, use_awaitable);  // let others run while the permit is held
          // Lowered while the permit is still held, so `inside` cannot exceed the number of
          // permits out and a value of `most` above 16 would be a real excess.
          --inside;
          ++finished;
        },
        asio::detached);
  }
  std::vector<std::thread> threads;
  // Started after all 400 coroutines are spawned, so each thread's run has work from the outset.
  for (int t = 0; t < 4; ++t) threads.emplace_back([&] { io.run(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(finished, 400);
  EXPECT_LE(most, 16);
  EXPECT_GE(most, 1);
  EXPECT_EQ(semaphore.available(), 16u);
  EXPECT_EQ(semaphore.waiting(), 0u);
}

TEST(ChangeNotify, WakeBetweenRegisterAndWaitIsNotLost) {
  asio::io_context io;
  ChangeNotify notify;
  auto registration = notify.register_waiter();
  // The state is read here; the wake lands before the wait starts.
  notify.wake_all();
  bool woke = false;
  // The registration already carries the wake, so this wait completes without a second one.
  registration.async_wait(
      asio::bind_executor(io, [&](boost::system::error_code ec, bool) { woke = !ec; }));
  io.run();
  EXPECT_TRUE(woke);
}

TEST(ChangeNotify, WakeReachesEveryRegisteredWaiterAndNoLaterOne) {
  asio::io_context io;
  ChangeNotify notify;
  int woken = 0;
  std::vector<ChangeNotify::Registration> registrations;
  for (int i = 0; i < 3; ++i) {
    registrations.push_back(notify.register_waiter());
    // The handlers add to a plain int, which is enough because they all run in the poll on this
    // thread. A wait that ends in an error adds nothing.
    registrations.back().async_wait(
        asio::bind_executor(io, [&](boost::system::error_code ec, bool) { woken += !ec; }));
  }
  notify.wake_all();
  io.poll();
  io.restart();
  EXPECT_EQ(woken, 3);

  auto late = notify.register_waiter();
  EXPECT_FALSE(late.woken());
  asio::cancellation_signal cancel;
  boost::system::error_code late_ec;
  late.async_wait(asio::bind_cancellation_slot(
      cancel.slot(),
      asio::bind_executor(io, [&](boost::system::error_code ec, bool) { late_ec = ec; })));
  // The pending wait has to count as work on `io`; otherwise this poll would stop the context and
  // the run below would deliver no cancellation.
  io.poll();
  EXPECT_FALSE(late_ec);  // still waiting: the earlier wake was not stored
  cancel.emit(asio::cancellation_type::terminal);
  io.run();
  EXPECT_EQ(late_ec, asio::error::operation_aborted);
}

TEST(ChangeNotify, RegistrationLeavesOnEveryExit) {
  ChangeNotify notify;
  {
    auto a = notify.register_waiter();
    auto b = notify.register_waiter();
    EXPECT_EQ(notify.registered(), 2u);
    // The move hands the registration over: the count stays at 2, and the emptied `a` must not
    // take off another when the block ends.
    auto moved = std::move(a);
    EXPECT_EQ(notify.registered(), 2u);
  }
  EXPECT_EQ(notify.registered(), 0u);
  try {
    auto c = notify.register_waiter();
    throw std::runtime_error("request failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(notify.registered(), 0u);
}

TEST(ChangeNotify, LongPollWaitsUntilWokenFromAnotherThread) {
  using namespace asio::experimental::awaitable_operators;
  asio::io_context io;
  ChangeNotify notify;
  std::atomic<bool> answered = false;
  bool saw_answer = false;
  asio::co_spawn(
      io,
      [&]() -> awaitable<void> {
        // register, read, wait: the loop a pairing-status request runs
        for (;;) {
          // Registering before reading `answered` keeps a wake that lands between the read and the
          // wait. In the reverse order it would be lost, and the loop would sleep until the
          // 30-second timer. Each turn's registration is destroyed before the next one is made.
          auto registration = notify.register_waiter();
          if (answered) {
            saw_answer = true;
            co_return;
          }
          asio::steady_timer timer(io, std::chrono::seconds(30));
          co_await (registration.async_wait(use_awaitable) || timer.async_wait(use_awaitable));
        }
      },
      asio::detached);
  // Waits for a registration so that the wake has a target, then sets `answered` before waking, so
  // that the resumed loop reads true on its next turn.
  std::thread answerer([&] {
    while (notify.registered() == 0) std::this_thread::yield();
    answered = true;
    notify.wake_all();
  });
  io.run();
  answerer.join();
  EXPECT_TRUE(saw_answer);
  EXPECT_EQ(notify.registered(), 0u);
}

}  // namespace
}  // namespace quelvar::web_agent
