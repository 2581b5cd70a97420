// execute_http: the executor's outcome as the command's reply.
#include "http_exec/commands.h"

#include <utility>

#include "http_exec/executor.h"
#include "http_exec/record_writers.h"

namespace quelvar::http {

void execute_http(HttpRequest request, std::function<void(support::Result<std::string>)> answer) {
  execute_with(std::move(request), [answer = std::move(answer)](HttpOutcome outcome) {
    if (!outcome) {
      answer(std::move(outcome).failure());
      return;
    }
    answer(to_ipc_text(std::move(outcome).value()));
  });
}

}  // namespace quelvar::http
