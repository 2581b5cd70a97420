// The service listing: under one deadline started before the connection, list the services,
// drop the reflection services, fetch the rest and describe their methods.
#include "grpc_exec/inspect.h"

#include <climits>

#include "grpc_exec/connect.h"
#include "grpc_exec/operation.h"
#include "grpc_exec/reflection.h"

namespace quelvar::grpc_exec {
namespace asio = boost::asio;
namespace pb = google::protobuf;

namespace {

std::string full_name(const pb::Descriptor* type) { return type->full_name(); }

asio::awaitable<support::Result<ReflectionResponse>> listing(const ReflectionRequest& request,
                                                             std::optional<std::chrono::milliseconds> timeout) {
  ConnectRequest target{request.target, request.plaintext, request.skip_tls_verification,
                        request.tls_server_name, timeout, INT_MAX};
  auto connected = co_await connect(target);
  if (!connected) co_return std::move(connected).failure();
  Connection connection = std::move(*connected);

  Query list{Query::Kind::ListServices, ""};
  auto answered = co_await reflection_query(*connection.channel, std::move(list));
  if (!answered) co_return std::move(answered).failure();
  Answer& answer = *answered;
  if (answer.kind != Answer::Kind::Services) {
    co_return support::Failure{"gRPC reflection did not return a service list"};
  }

  ReflectionResponse response;
  response.schema_name = request.target;
  for (std::string& name : answer.items) {
    if (name.rfind("grpc.reflection.", 0) == 0) continue;  // bytes, case kept
    response.service_names.push_back(std::move(name));
  }
  auto pooled = co_await reflected_pool(*connection.channel, response.service_names);
  if (!pooled) co_return std::move(pooled).failure();
  const SchemaHandle schema = *pooled;
  for (const std::string& name : response.service_names) {
    const pb::ServiceDescriptor* service = schema->pool->FindServiceByName(name);
    if (!service) continue;
    for (int i = 0; i < service->method_count(); ++i) {
      const pb::MethodDescriptor* method = service->method(i);
      response.methods.push_back({name, method->name(), full_name(method->input_type()),
                                  full_name(method->output_type()), method->client_streaming(),
                                  method->server_streaming()});
    }
  }
  co_return response;
}

asio::awaitable<support::Result<ReflectionResponse>> run(ReflectionRequest request) {
  // The deadline starts before the connection, so the connect is inside it too.
  const auto timeout = operation_timeout(request.timeout_ms);
  co_return co_await within_reflection_deadline(listing(request, timeout), timeout);
}

}  // namespace

support::Result<ReflectionResponse> inspect(ReflectionRequest request) {
  return run_blocking(run(std::move(request)), "gRPC reflection failed: ");
}

}  // namespace quelvar::grpc_exec
