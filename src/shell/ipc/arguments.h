// Reading a command's arguments from the invocation's JSON object with the shell's frames:
//   absent key:  invalid args `{key}` for command `{name}`: command {name} missing required key {key}
//   unreadable:  invalid args `{key}` for command `{name}`: {the reader's message}
// Each reader throws ArgumentError with that text; the dispatcher rejects the call with it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/ipc/app_handle.h"
#include "shell/ipc/channel.h"
#include "shell/ipc/invocation.h"
#include "support/json_read.h"
#include "support/result.h"

namespace quelvar::shell {

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string argument_error(std::string_view key, std::string_view command, std::string_view message);
std::string missing_key_message(std::string_view command, std::string_view key);

// The value under `key`; an absent key throws the missing-key error. A null is a value.
const nlohmann::json& argument_value(const Invocation& invocation, std::string_view key);

// The value under `key` read by `read`, a callable (const nlohmann::json&) -> support::Result<T>
// such as http::read_http_request.
template <class Read>
auto read_argument(const Invocation& invocation, std::string_view key, Read read) {
  auto result = read(argument_value(invocation, key));
  if (!result) throw ArgumentError(argument_error(key, invocation.name, result.message()));
  return std::move(result).value();
}

std::string text_argument(const Invocation& invocation, std::string_view key);      // "a string"
bool boolean_argument(const Invocation& invocation, std::string_view key);          // "a boolean"
// "a sequence", then each element as a text.
std::vector<std::string> texts_argument(const Invocation& invocation, std::string_view key);
std::uint64_t uint64_argument(const Invocation& invocation, std::string_view key);  // "uint64_t"
// Absent both when the key is missing and when it holds null; otherwise "uint64_t".
std::optional<std::uint64_t> optional_uint64_argument(const Invocation& invocation, std::string_view key);
// A channel marker "__QUELVAR_CHANNEL__:" + id; anything else fails with
// "invalid type: {found}, expected an IPC channel".
Channel channel_argument(const Invocation& invocation, std::string_view key);

// The injected argument `key` (such as `agent`): the registered shared state of type T, never
// read from the JSON. When none is registered the call is rejected with
// "invalid args `{key}` for command `{name}`: state not managed for {key}".
template <class T>
std::shared_ptr<T> injected_state(const Invocation& invocation, std::string_view key) {
  if (invocation.app) {
    if (auto state = invocation.app->state().template get<T>()) return state;
  }
  throw ArgumentError(argument_error(key, invocation.name, "state not managed for " + std::string(key)));
}

// The channel id of a marker string, for the JSON reader.
support::Status read_channel_id(support::ValueSource& source, std::string& id);

}  // namespace quelvar::shell
