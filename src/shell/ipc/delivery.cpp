// The delivery queue and the batch form the injected script reads.
#include "shell/ipc/delivery.h"

#include "support/json_write.h"

namespace quelvar::shell {

bool DeliveryQueue::push(Delivery delivery) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(delivery));
  // Size 1 under the lock means this push filled an empty queue, so of several racing threads just
  // one gets true until the next take.
  return items_.size() == 1;
}

std::deque<Delivery> DeliveryQueue::take() {
  std::lock_guard lock(mutex_);
  std::deque<Delivery> out;
  // Leaves the queue empty, so the next push returns true again.
  out.swap(items_);
  return out;
}

std::string batch_text(std::span<const Delivery> items) {
  std::size_t size = 2;
  for (const Delivery& item : items) size += item.text.size() + item.channel.size() + 32;
  std::string out;
  out.reserve(size);
  out += '[';
  for (const Delivery& item : items) {
    if (out.size() > 1) out += ',';
    // A reply would fall through to tag 0, so keep replies out of the span; batch_length stops
    // before one.
    out += item.kind == Delivery::Kind::end ? "[1," : item.kind == Delivery::Kind::payload ? "[2," : "[0,";
    support::append_json_string(out, item.channel);
    out += ',';
    out += std::to_string(item.number);
    if (item.kind == Delivery::Kind::message) {
      out += ',';
      out += item.text;
    } else if (item.kind == Delivery::Kind::payload) {
      out += ',';
      support::append_json_string(out, item.text);
    }
    out += ']';
  }
  out += ']';
  return out;
}

// Gives 0 for an empty queue or a leading reply. With max_bytes 100 and items counted at 80 each,
// the second brings bytes to 160 and the result is 1; a first item of 500 still counts.
std::size_t batch_length(const std::deque<Delivery>& items, std::size_t max_bytes) {
  std::size_t count = 0;
  std::size_t bytes = 0;
  for (const Delivery& item : items) {
    if (item.kind == Delivery::Kind::reply) break;
    bytes += item.text.size() + item.channel.size() + 32;
    if (count > 0 && bytes > max_bytes) break;
    ++count;
  }
  return count;
}

}  // namespace quelvar::shell
