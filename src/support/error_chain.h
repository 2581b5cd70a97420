// Errors that name their cause, and the one text that shows the whole chain: the error's own
// text, then ": " and each cause's text in turn.
#pragma once

#include <exception>
#include <string>

namespace quelvar::support {

// Walks `error` and the causes that std::throw_with_nested attached to it. A cause that is not
// a std::exception ends the chain as "unknown error".
std::string error_chain(const std::exception& error);
std::string error_chain(std::exception_ptr error);

// A std::runtime_error with `text` whose cause is `cause` (none when null).
std::exception_ptr chained_error(std::string text, std::exception_ptr cause);

// Inside a catch block: throws a std::runtime_error with `text` whose cause is the exception
// being handled.
[[noreturn]] void throw_chained(std::string text);

}  // namespace quelvar::support
