// The shell's argument frames around the one JSON reader's messages.
#include "shell/ipc/arguments.h"

namespace quelvar::shell {
namespace {

// T cannot be deduced from the arguments, so each caller names it; Read is deduced from the reader
// function passed in.
template <class T, class Read>
support::Result<T> read_value(const nlohmann::json& value, Read read) {
  return support::value_from_ipc<T>(value, read);
}

}  // namespace

std::string argument_error(std::string_view key, std::string_view command, std::string_view message) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(message);
  return text;
}

// This is only the inner part of the message. For key `url` of command `fetch`, argument_value
// wraps it into "invalid args `url` for command `fetch`: command fetch missing required key url".
std::string missing_key_message(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

// The reference points into invocation.args, so it must not outlive the invocation or a change to
// its args. Args that are not an object end in the same error as a missing key.
const nlohmann::json& argument_value(const Invocation& invocation, std::string_view key) {
  const auto& args = invocation.args;
  if (args.is_object()) {
    if (const auto it = args.find(key); it != args.end()) return *it;
  }
  throw ArgumentError(argument_error(key, invocation.name, missing_key_message(invocation.name, key)));
}

std::string text_argument(const Invocation& invocation, std::string_view key) {
  return read_argument(invocation, key,
                       [](const nlohmann::json& v) { return read_value<std::string>(v, support::read_text); });
}

bool boolean_argument(const Invocation& invocation, std::string_view key) {
  return read_argument(invocation, key,
                       [](const nlohmann::json& v) { return read_value<bool>(v, support::read_boolean); });
}

std::vector<std::string> texts_argument(const Invocation& invocation, std::string_view key) {
  return read_argument(invocation, key, [](const nlohmann::json& v) {
    return read_value<std::vector<std::string>>(v, support::read_texts);
  });
}

std::uint64_t uint64_argument(const Invocation& invocation, std::string_view key) {
  return read_argument(invocation, key, [](const nlohmann::json& v) {
    return read_value<std::uint64_t>(v, support::read_uint64);
  });
}

// Args that are not an object count as absent here, where argument_value would throw. A value that
// is present but unreadable still throws, with the same text as for a required argument.
std::optional<std::uint64_t> optional_uint64_argument(const Invocation& invocation, std::string_view key) {
  const auto& args = invocation.args;
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  return uint64_argument(invocation, key);
}

support::Status read_channel_id(support::ValueSource& source, std::string& id) {
  auto token = source.begin_value();
  if (!token) return std::move(token).failure();
  const std::string_view text = token->text;
  // The size must exceed the marker's 20 characters, so a bare marker with no id is refused. With
  // "7" after the marker the text has 21 characters and the id becomes "7".
  if (token->kind == support::Token::Kind::string && text.size() > kChannelMarker.size() &&
      text.substr(0, kChannelMarker.size()) == kChannelMarker) {
    id = text.substr(kChannelMarker.size());
    return {};
  }
  return source.wrong_type(*token, "an IPC channel");
}

Channel channel_argument(const Invocation& invocation, std::string_view key) {
  auto id = read_argument(invocation, key,
                          [](const nlohmann::json& v) { return read_value<std::string>(v, read_channel_id); });
  // Each call builds a Channel with its own counter starting at 0 and its own end mark, so read a
  // given key once and copy the handle.
  return Channel(invocation.app, std::move(id));
}

}  // namespace quelvar::shell
