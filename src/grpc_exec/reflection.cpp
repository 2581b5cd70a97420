// Reflection questions on grpc's generic stub with the v1 messages (v1alpha has the same wire
// format), and the fetch loop: seed phase, repair passes, placeholders and mends, one fresh pool.
#include "grpc_exec/reflection.h"

#include <unordered_set>

#include <grpc/reflection/v1/reflection.pb.h>
#include <grpcpp/generic/generic_stub.h>

#include "grpc_exec/operation.h"
#include "grpc_exec/repair.h"

namespace quelvar::grpc_exec {
namespace asio = boost::asio;
namespace pb = google::protobuf;
namespace v1 = grpc::reflection::v1;

namespace {

constexpr const char* kV1Path = "/grpc.reflection.v1.ServerReflection/ServerReflectionInfo";
constexpr const char* kV1AlphaPath = "/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo";

grpc::ByteBuffer encode(const Query& query) {
  v1::ServerReflectionRequest request;
  request.set_host("");
  switch (query.kind) {
    case Query::Kind::ListServices: request.set_list_services(""); break;
    case Query::Kind::FileContainingSymbol: request.set_file_containing_symbol(query.text); break;
    case Query::Kind::FileByFilename: request.set_file_by_filename(query.text); break;
  }
  return byte_buffer(request.SerializeAsString());
}

std::variant<MessagePtr, CallStatus> decode(const grpc::ByteBuffer& buffer) {
  auto response = std::make_unique<v1::ServerReflectionResponse>();
  if (!response->ParseFromString(buffer_bytes(buffer))) {
    return CallStatus{13, "the reflection answer is not a ServerReflectionResponse"};
  }
  return MessagePtr(std::move(response));
}

// The first answer, or the status the stream ended with.
asio::awaitable<std::variant<Answer, CallStatus>> ask(grpc::Channel& channel, const Query& query,
                                                      const std::string& path) {
  std::vector<grpc::ByteBuffer> requests;
  requests.push_back(encode(query));
  grpc::GenericStub stub(channel.shared_from_this());
  // The per-call check holds every answer to 4 MiB, whatever limit the channel carries.
  Call call(decode, std::move(requests), kDefaultMessageLimit, true);
  co_await async_call(call, stub, path, asio::use_awaitable);
  if (!call.outcome.messages.empty()) {
    const auto& response = static_cast<const v1::ServerReflectionResponse&>(*call.outcome.messages[0]);
    Answer answer;
    if (response.has_list_services_response()) {
      answer.kind = Answer::Kind::Services;
      for (const auto& service : response.list_services_response().service()) {
        answer.items.push_back(service.name());
      }
    } else if (response.has_file_descriptor_response()) {
      answer.kind = Answer::Kind::Files;
      for (const std::string& blob : response.file_descriptor_response().file_descriptor_proto()) {
        answer.items.push_back(blob);
      }
    }
    co_return answer;
  }
  if (call.outcome.status) co_return *call.outcome.status;
  co_return Answer{};
}

// The pool builder's complaints, joined by "; ".
class BuildErrors final : public pb::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element_name, const pb::Message*,
                ErrorLocation, const std::string& message) override {
    if (!text.empty()) text += "; ";
    text += filename;
    if (!element_name.empty()) text += ": " + element_name;
    text += ": " + message;
  }
  std::string text;
};

bool cancelled(asio::cancellation_state state) {
  return state.cancelled() != asio::cancellation_type::none;
}

}  // namespace

asio::awaitable<support::Result<Answer>> reflection_query(grpc::Channel& channel, Query query) {
  const std::string v1_path = kV1Path;
  const std::string v1alpha_path = kV1AlphaPath;
  auto outcome = co_await ask(channel, query, v1_path);
  // An abandoned question must not start another stream.
  if (cancelled(co_await asio::this_coro::cancellation_state)) co_return support::Failure{kReflectionTimedOut};
  if (auto* status = std::get_if<CallStatus>(&outcome); status && status->code == 12) {
    outcome = co_await ask(channel, query, v1alpha_path);
    if (cancelled(co_await asio::this_coro::cancellation_state)) co_return support::Failure{kReflectionTimedOut};
  }
  if (auto* answer = std::get_if<Answer>(&outcome)) co_return std::move(*answer);
  const CallStatus& status = std::get<CallStatus>(outcome);
  if (status.code == 5) co_return Answer{};
  co_return support::Failure{"gRPC reflection failed: " + status.message + " (" + status_name(status.code) + ")"};
}

asio::awaitable<support::Result<SchemaHandle>> reflected_pool(grpc::Channel& channel,
                                                              const std::vector<std::string>& symbols) {
  FileMap map;
  for (const std::string& symbol : symbols) {
    Query query{Query::Kind::FileContainingSymbol, symbol};
    auto answered = co_await reflection_query(channel, std::move(query));
    if (!answered) co_return std::move(answered).failure();
    Answer& answer = *answered;
    if (answer.kind != Answer::Kind::Files) continue;
    if (auto error = add_files(map, answer.items)) co_return support::Failure{std::move(*error)};
  }

  std::unordered_set<std::string> tried;
  for (;;) {
    std::vector<std::string> missing_imports;
    for (const auto& [name, file] : map) {
      for (const std::string& dependency : file.dependency()) {
        if (!map.count(dependency) && !tried.count(dependency)) missing_imports.push_back(dependency);
      }
    }
    std::vector<std::string> unresolved;
    for (const auto& [key, is_enum] : type_references(map)) {
      if (!tried.count(key)) unresolved.push_back(key);
    }
    if (missing_imports.empty() && unresolved.empty()) break;

    for (const std::string& name : missing_imports) {
      if (tried.count(name)) continue;  // imported by two files: asked once
      Query query{Query::Kind::FileByFilename, name};
      auto answered = co_await reflection_query(channel, std::move(query));
      if (!answered) co_return std::move(answered).failure();
      Answer& answer = *answered;
      if (answer.kind == Answer::Kind::Files && !answer.items.empty()) {
        if (auto error = add_files(map, answer.items)) co_return support::Failure{std::move(*error)};
      } else if (auto built_in = well_known_file(name)) {
        map.insert_or_assign(name, std::move(*built_in));
      }
      tried.insert(name);
    }
    for (const std::string& key : unresolved) {
      std::string asked = key;
      asked.erase(0, asked.find_first_not_of('.'));
      Query query{Query::Kind::FileContainingSymbol, std::move(asked)};
      auto answered = co_await reflection_query(channel, std::move(query));
      if (!answered) co_return std::move(answered).failure();
      Answer& answer = *answered;
      if (answer.kind == Answer::Kind::Files && !answer.items.empty()) {
        if (auto error = add_files(map, answer.items)) co_return support::Failure{std::move(*error)};
      }
      tried.insert(key);
    }
  }

  add_placeholders(map);
  mend_served_files(map);
  auto schema = std::make_shared<Schema>();
  schema->pool = std::make_unique<pb::DescriptorPool>();
  BuildErrors errors;
  for (const pb::FileDescriptorProto& file : dependency_order(std::move(map))) {
    schema->pool->BuildFileCollectingErrors(file, &errors);
  }
  if (!errors.text.empty()) co_return support::Failure{"Invalid descriptors from gRPC reflection: " + errors.text};
  schema->factory = std::make_unique<pb::DynamicMessageFactory>(schema->pool.get());
  co_return SchemaHandle(std::move(schema));
}

}  // namespace quelvar::grpc_exec
