// Cause texts of failed connections.
#include "grpc_exec/connection_error.h"

#include <stdexcept>

#include <boost/system/system_error.hpp>

#include "support/error_chain.h"
#include "support/os_error.h"

namespace quelvar::grpc_exec {

void throw_connection_cause(std::string text) { throw std::runtime_error(std::move(text)); }

std::string io_error_text(const boost::system::error_code& error) {
  if (error.category() == boost::system::system_category()) {
    return support::os_error_text(error.value());
  }
  return error.message();
}

std::string connection_error_text(std::exception_ptr error) {
  // Asio's own exceptions carry "connect: " prefixes; the chain shows the plain cause.
  try {
    std::rethrow_exception(error);
  } catch (const boost::system::system_error& io) {
    error = std::make_exception_ptr(std::runtime_error(io_error_text(io.code())));
  } catch (...) {
  }
  return support::error_chain(support::chained_error("transport error", error));
}

}  // namespace quelvar::grpc_exec
