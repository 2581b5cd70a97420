// Causes are std::nested_exception parts, so exceptions from any module chain without a shared
// error type.
#include "support/error_chain.h"

#include <stdexcept>

namespace quelvar::support {

std::string error_chain(std::exception_ptr error) {
  std::string text;
  bool first = true;
  while (error) {
    if (!first) text += ": ";
    first = false;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& current) {
      text += current.what();
      const auto* nested = dynamic_cast<const std::nested_exception*>(&current);
      error = nested != nullptr ? nested->nested_ptr() : nullptr;
    } catch (...) {
      text += "unknown error";
      error = nullptr;
    }
  }
  return text;
}

std::string error_chain(const std::exception& error) {
  std::string text = error.what();
  const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
  if (nested != nullptr && nested->nested_ptr()) {
    text += ": ";
    text += error_chain(nested->nested_ptr());
  }
  return text;
}

std::exception_ptr chained_error(std::string text, std::exception_ptr cause) {
  if (!cause) return std::make_exception_ptr(std::runtime_error(std::move(text)));
  std::exception_ptr chained;
  try {
    std::rethrow_exception(cause);
  } catch (...) {
    try {
      std::throw_with_nested(std::runtime_error(std::move(text)));
    } catch (...) {
      chained = std::current_exception();
    }
  }
  return chained;
}

void throw_chained(std::string text) { std::throw_with_nested(std::runtime_error(std::move(text))); }

}  // namespace quelvar::support
