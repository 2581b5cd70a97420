// The one ordered road from the host to a web view: channel messages, end marks and call replies
// queued from any thread and taken in order on the main thread, so a call's channel messages
// always reach the page before its reply.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace quelvar::shell {

struct Delivery {
  // payload: a message too large to pass as a script argument, left for the page to read once
  // from the program's own scheme; its text is the address the page reads it from.
  enum class Kind { message, end, reply, payload };
  Kind kind = Kind::message;
  std::string channel;     // message, end, payload
  std::uint64_t number = 0;  // message, payload: its index; end: the count sent; reply: the call's number
  bool ok = false;         // reply: resolved or rejected
  std::string text;        // message: JSON text; reply: JSON text or the plain rejection; payload: its id
};

class DeliveryQueue {
 public:
  // Any thread. True when the queue was empty, so the caller schedules one drain.
  bool push(Delivery delivery);
  // Main thread: everything queued so far, oldest first.
  std::deque<Delivery> take();

 private:
  std::mutex mutex_;
  std::deque<Delivery> items_;
};

// The page's batch of channel traffic as one JSON text: [[0, id, index, MESSAGE], [1, id, count],
// [2, id, index, PAYLOAD-ID]] with each MESSAGE as the raw JSON it was sent as (it is parsed
// once, in the page).
std::string batch_text(std::span<const Delivery> items);

// How many leading items of `items` (messages and end marks, no reply) go in one batch: at least
// one, then while the text stays under `max_bytes`.
std::size_t batch_length(const std::deque<Delivery>& items, std::size_t max_bytes);

}  // namespace quelvar::shell
