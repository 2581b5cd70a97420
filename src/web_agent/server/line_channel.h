// The body of a streamed reply: an unbounded channel of byte pieces with many senders (the
// streaming task, the executor's chunk sink, the disconnect watcher) and one receiver (the
// connection's writer). Sending never waits or fails; once the receiver is gone pieces are dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace quelvar::web_agent::server {

namespace detail {
struct LineState;
}

class LineReceiver;

// One sending side. Copies are senders of their own; the body ends once the last one is gone.
class LineSender {
 public:
  LineSender(const LineSender& other);
  LineSender(LineSender&& other) noexcept;
  LineSender& operator=(LineSender other) noexcept;
  ~LineSender();

  // Puts `piece` on the channel as one piece; dropped when the receiver is gone.
  void send(std::string piece) const;
  // `value` as compact JSON with sorted keys, plus one line feed.
  void send_line(const nlohmann::json& value) const;
  bool receiver_gone() const;
  // Calls `gone` once when the receiver goes, or at once (on this thread) when it is gone
  // already. Dropping the handle withdraws it; `gone` must not wait.
  [[nodiscard]] std::shared_ptr<void> on_receiver_gone(std::function<void()> gone) const;
  // Ends this sender now (as its destruction would).
  void release();

 private:
  friend std::pair<LineSender, LineReceiver> make_line_channel();
  explicit LineSender(std::shared_ptr<detail::LineState> state);
  std::shared_ptr<detail::LineState> state_;
};

// The one receiving side; move-only. Going out of scope marks it gone.
class LineReceiver {
 public:
  LineReceiver(LineReceiver&& other) noexcept = default;
  LineReceiver& operator=(LineReceiver&& other) noexcept;
  LineReceiver(const LineReceiver&) = delete;
  LineReceiver& operator=(const LineReceiver&) = delete;
  ~LineReceiver();

  // Moves every pending piece to the end of `out`. True while a sender is left or pieces were
  // pending; false once the body has ended (no sender, nothing pending).
  bool take(std::string& out);
  // `wake` runs after each piece and when the last sender goes, on the sender's thread and
  // outside the channel's lock; it must only hand the news on. Replaces an earlier one.
  void set_wake(std::function<void()> wake);
  // The page has gone: pending and later pieces are dropped and the watchers are told.
  void close();

 private:
  friend std::pair<LineSender, LineReceiver> make_line_channel();
  explicit LineReceiver(std::shared_ptr<detail::LineState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::LineState> state_;
};

std::pair<LineSender, LineReceiver> make_line_channel();

}  // namespace quelvar::web_agent::server
