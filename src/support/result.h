// A value or the message that says why there is none: how readers and other fallible steps
// hand their outcome back without exceptions.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quelvar::support {

// The message of a failed step, a whole text ready for the user.
struct Failure {
  std::string message;
};

template <class T>
class Result {
 public:
  // A default-made value, as std::expected gives; asio's coroutine completions need one.
  Result()
    requires std::is_default_constructible_v<T>
      : state_(std::in_place_index<0>) {}
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Failure& failure() const& { return std::get<1>(state_); }
  Failure&& failure() && { return std::get<1>(std::move(state_)); }
  const std::string& message() const { return failure().message; }

 private:
  std::variant<T, Failure> state_;
};

// Success without a value, or the message.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  const Failure& failure() const& { return failure_; }
  Failure&& failure() && { return std::move(failure_); }
  const std::string& message() const { return failure_.message; }

 private:
  Failure failure_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace quelvar::support
