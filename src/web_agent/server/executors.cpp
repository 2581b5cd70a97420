// The executors of this build, behind the one interface the router awaits.
#include "web_agent/server/executors.h"

#include "http_exec/executor.h"

namespace quelvar::web_agent::server {

Executors real_executors() {
  Executors executors;
  // Runs on a thread of its own and calls back there; the router's bridge resumes the connection.
  executors.http = [](http::HttpRequest request,
                      std::function<void(support::Result<http::HttpResponse>)> done) {
    http::execute_with(std::move(request), std::move(done));
  };
  return executors;
}

}  // namespace quelvar::web_agent::server
