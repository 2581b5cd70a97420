// Cause texts of failed connections.
#include "grpc_exec/connection_error.h"

#include <stdexcept>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace quelvar::grpc_exec {
namespace {

std::string os_error_form(int code, const std::string& text) {
  return text + " (os error " + std::to_string(code) + ")";
}

// Each nested cause, outermost first, joined by ": ".
std::string chain(const std::exception& error) {
  std::string text;
  if (auto* system = dynamic_cast<const boost::system::system_error*>(&error)) {
    text = io_error_text(system->code());
  } else {
    text = error.what();
  }
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    text += ": " + chain(cause);
  } catch (...) {
  }
  return text;
}

}  // namespace

void throw_connection_cause(std::string text) { throw std::runtime_error(std::move(text)); }

std::string io_error_text(const boost::system::error_code& error) {
  if (error.category() == boost::system::system_category()) {
    return os_error_form(error.value(), error.message());
  }
  return error.message();
}

std::string connection_error_text(std::exception_ptr error) {
  try {
    try {
      std::rethrow_exception(error);
    } catch (...) {
      std::throw_with_nested(std::runtime_error("transport error"));
    }
  } catch (const std::exception& wrapped) {
    return chain(wrapped);
  }
}

}  // namespace quelvar::grpc_exec
