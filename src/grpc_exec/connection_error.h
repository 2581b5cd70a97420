// The cause texts of a failed connection: "transport error" followed by each underlying cause,
// operating-system errors in their "(os error N)" form.
#pragma once

#include <exception>
#include <string>

#include <boost/system/error_code.hpp>

namespace quelvar::grpc_exec {

[[noreturn]] void throw_connection_cause(std::string text);

// An I/O error's text; operating-system errors as "Connection refused (os error 111)".
std::string io_error_text(const boost::system::error_code& error);

// "transport error: {cause}: {its cause}…" for whatever the connector threw.
std::string connection_error_text(std::exception_ptr error);

}  // namespace quelvar::grpc_exec
