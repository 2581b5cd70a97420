// The error chain: own text first, then each cause, however the chain was built.
#include "support/error_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace quelvar::support {
namespace {

std::exception_ptr thrown(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(ErrorChain, Table) {
  const struct {
    std::exception_ptr error;
    std::string expected;
  } cases[] = {
      {std::make_exception_ptr(std::runtime_error("transport error")), "transport error"},
      {chained_error("transport error", nullptr), "transport error"},
      {chained_error("transport error", std::make_exception_ptr(std::runtime_error("tls handshake eof"))),
       "transport error: tls handshake eof"},
      {chained_error("transport error",
                     chained_error("error trying to connect",
                                   std::make_exception_ptr(std::runtime_error("Connection refused (os error 111)")))),
       "transport error: error trying to connect: Connection refused (os error 111)"},
      {thrown([] {
         try {
           try {
             throw std::runtime_error("could not resolve to any address");
           } catch (...) {
             throw_chained("dns error");
           }
         } catch (...) {
           std::throw_with_nested(std::logic_error("transport error"));
         }
       }),
       "transport error: dns error: could not resolve to any address"},
      {chained_error("outer", std::make_exception_ptr(42)), "outer: unknown error"},
      {std::make_exception_ptr(42), "unknown error"},
      {chained_error("", std::make_exception_ptr(std::runtime_error("cause"))), ": cause"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_chain(c.error), c.expected);
  }
}

TEST(ErrorChain, FromTheCaughtException) {
  try {
    std::rethrow_exception(chained_error("a", chained_error("b", nullptr)));
  } catch (const std::exception& error) {
    EXPECT_EQ(error_chain(error), "a: b");
  }
  try {
    std::throw_with_nested(std::runtime_error("outside any handler"));  // no cause to keep
  } catch (const std::exception& error) {
    EXPECT_EQ(error_chain(error), "outside any handler");
  }
}

TEST(ErrorChain, NullErrorIsEmpty) { EXPECT_EQ(error_chain(std::exception_ptr()), ""); }

}  // namespace
}  // namespace quelvar::support
