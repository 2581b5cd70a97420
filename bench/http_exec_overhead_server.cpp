// The loopback server of the HTTP benchmarks: an own process on an ephemeral port that answers
// GET /small with a 2-byte body, GET /large with 1 MiB and GET /events with an event stream that
// sends one event and stays open; it prints "PORT n" first. A request that says
// "Connection: close" gets its answer and then the connection's end.
#include <boost/asio.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string answer(std::size_t size, bool closing) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(size) + (closing ? "\r\nConnection: close" : "") + "\r\n\r\n" + std::string(size, 'x');
}

const std::string kEvents = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: ready\n\n";

bool asks_to_close(std::string head) {
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.find("\r\nconnection: close\r\n") != std::string::npos;
}

void serve(tcp::socket socket) {
  static const std::string small = answer(2, false), small_closing = answer(2, true);
  static const std::string large = answer(1024 * 1024, false), large_closing = answer(1024 * 1024, true);
  try {
    asio::streambuf buffer;
    for (;;) {
      asio::read_until(socket, buffer, "\r\n\r\n");
      std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
      head.resize(head.find("\r\n\r\n") + 4);
      buffer.consume(head.size());
      if (head.find(" /events ") != std::string::npos) {
        asio::write(socket, asio::buffer(kEvents));
        char byte;
        socket.read_some(asio::buffer(&byte, 1));  // open until the client goes
        return;
      }
      const bool closing = asks_to_close(head);
      const bool is_large = head.find(" /large ") != std::string::npos;
      asio::write(socket, asio::buffer(is_large ? (closing ? large_closing : large) : (closing ? small_closing : small)));
      if (closing) return;
    }
  } catch (const std::exception&) {
    // The client closed: this connection is over.
  }
}

}  // namespace

int main() {
  asio::io_context context;
  tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::printf("PORT %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);
  for (;;) {
    tcp::socket socket(context);
    acceptor.accept(socket);
    std::thread(serve, std::move(socket)).detach();
  }
}
