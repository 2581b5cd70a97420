// The loopback server of the HTTP executor benchmark: an own process on an ephemeral port that
// answers GET /small with a 2-byte body and GET /large with 1 MiB; it prints "PORT n" first.
#include <boost/asio.hpp>

#include <cstdio>
#include <string>
#include <thread>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string answer(std::size_t size) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(size) + "\r\n\r\n" + std::string(size, 'x');
}

void serve(tcp::socket socket, const std::string& small, const std::string& large) {
  try {
    asio::streambuf buffer;
    for (;;) {
      asio::read_until(socket, buffer, "\r\n\r\n");
      std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
      buffer.consume(head.find("\r\n\r\n") + 4);
      const std::string& reply = head.find(" /large ") != std::string::npos ? large : small;
      asio::write(socket, asio::buffer(reply));
    }
  } catch (const std::exception&) {
    // The client closed: this connection is over.
  }
}

}  // namespace

int main() {
  const std::string small = answer(2);
  const std::string large = answer(1024 * 1024);
  asio::io_context context;
  tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::printf("PORT %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);
  for (;;) {
    tcp::socket socket(context);
    acceptor.accept(socket);
    std::thread(serve, std::move(socket), std::cref(small), std::cref(large)).detach();
  }
}
