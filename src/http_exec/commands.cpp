// execute_http and execute_http_stream: the executor's outcome as the command's reply, and the
// chunk sink that writes each event-stream piece as one channel message.
#include "http_exec/commands.h"

#include <utility>

#include "http_exec/record_writers.h"

namespace quelvar::http {

void execute_http(HttpRequest request, std::optional<StreamControl> control,
                  std::function<void(support::Result<std::string>)> answer) {
  execute_with(std::move(request), std::move(control), [answer = std::move(answer)](HttpOutcome outcome) {
    if (!outcome) {
      answer(std::move(outcome).failure());
      return;
    }
    answer(to_ipc_text(std::move(outcome).value()));
  });
}

void execute_http(HttpRequest request, std::function<void(support::Result<std::string>)> answer) {
  execute_http(std::move(request), std::nullopt, std::move(answer));
}

std::function<void(HttpStreamChunk)> chunk_sink(std::function<void(std::string)> send) {
  return [send = std::move(send)](HttpStreamChunk chunk) {
    try {
      send(to_ipc_text(std::move(chunk)));
    } catch (...) {
      // A chunk that cannot be written or sent is lost for the page; the call goes on.
    }
  };
}

}  // namespace quelvar::http
