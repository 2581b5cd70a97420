// One call of a named command as the host receives it, and the resolver through which it is
// answered exactly once, from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace quelvar::shell {

class AppHandle;

// How a call ends: resolved with IPC reply text (compact JSON, the page parses it), or rejected
// with a plain sentence the page shows unchanged.
struct Reply {
  bool ok = false;
  std::string text;
};
Reply resolved(std::string json_text);
Reply rejected(std::string message);

// Answers a call once. Copies share one answer: the first resolve or reject wins and later ones
// are ignored. When the last copy goes without an answer the call is rejected with "The
// background job was cancelled", so no page promise ever waits forever.
class Resolver {
 public:
  // `deliver` gets the one answer, on the thread that gave it.
  explicit Resolver(std::function<void(Reply)> deliver);

  void answer(Reply reply) const;
  void resolve(std::string json_text) const { answer(resolved(std::move(json_text))); }
  void reject(std::string message) const { answer(rejected(std::move(message))); }
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Invocation {
  std::string name;
  nlohmann::json args;  // the IPC form: an object, keys in ascending order, last duplicate won
  Resolver resolver;
  std::shared_ptr<AppHandle> app;
};

// The text the shell rejects a name with when no handler knows it.
std::string command_not_found(std::string_view name);

// Whether the handler knew the name; a handler that knew it answers through the resolver.
// One that did not leaves the invocation untouched.
using CommandHandler = std::function<bool(Invocation&)>;

// Gives `invocation` to `handler` and rejects it with "Command {name} not found" when the
// handler does not know the name. The bridge and the driver deliver every call through this.
void deliver_call(const CommandHandler& handler, Invocation invocation);

}  // namespace quelvar::shell
