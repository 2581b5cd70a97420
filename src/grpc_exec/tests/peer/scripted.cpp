// Scripted reflection for the test peer: decodes each question with the v1 messages, answers it
// from the fixture files as a complete server would, unless a script rule says otherwise.
#include "scripted.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <grpc/reflection/v1/reflection.pb.h>
#include <nlohmann/json.hpp>

#include "demo.pb.h"

namespace quelvar::grpc_exec::testing {
namespace {
namespace pb = google::protobuf;
namespace v1 = grpc::reflection::v1;

// Answers generic gRPC calls for the test peer from data that load_script prepares once: served
// descriptor files, rules and a service list. ScriptedService makes one Reactor per call; its
// constructor looks at the path and either finishes the call at once or starts reading. For
// reflection, control then circles through OnReadDone, answer and OnWriteDone, one question at a
// time, until the client stops sending or a status ends the stream. Calls share the script and
// canned answers, which are only read, and the CallLog, which locks around its file.
const std::string kV1 = "/grpc.reflection.v1.ServerReflection/ServerReflectionInfo";
const std::string kV1Alpha = "/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo";


// Walks nested types by recursion, with the outer name added to the scope. With scope "demo." a
// message A holding an enum B gives "demo.A" and then "demo.A.B".
void add_names(const std::string& scope, const pb::RepeatedPtrField<pb::DescriptorProto>& messages,
               const pb::RepeatedPtrField<pb::EnumDescriptorProto>& enums, std::set<std::string>& out) {
  for (const auto& e : enums) out.insert(scope + e.name());
  for (const auto& m : messages) {
    out.insert(scope + m.name());
    add_names(scope + m.name() + ".", m.nested_type(), m.enum_type(), out);
  }
}

// Symbols a file defines, without a leading dot: types, services and methods.
std::set<std::string> symbols_of(const pb::FileDescriptorProto& file) {
  std::set<std::string> out;
  // A file without a package must not get a leading dot, or its names would never equal the symbol
  // asked for.
  const std::string scope = file.package().empty() ? "" : file.package() + ".";
  add_names(scope, file.message_type(), file.enum_type(), out);
  for (const auto& service : file.service()) {
    out.insert(scope + service.name());
    for (const auto& method : service.method()) out.insert(scope + service.name() + "." + method.name());
  }
  return out;
}

// The file and the served files it imports, transitively, each name once.
void with_imports(const ReflectionScript& script, const std::string& name,
                  std::set<std::string>& seen, v1::FileDescriptorResponse& out) {
  // Marking the name before looking at the imports stops the recursion when two files share an
  // import. A name that is not among the served files is marked too but adds nothing, so a
  // withheld import is simply absent from the answer.
  if (!seen.insert(name).second) return;
  for (const auto& file : script.files) {
    if (file.name() != name) continue;
    // The file goes out before its imports, so the first descriptor in an answer is the one asked
    // for.
    out.add_file_descriptor_proto(file.SerializeAsString());
    for (const std::string& dependency : file.dependency()) with_imports(script, dependency, seen, out);
  }
}

// The first matching rule wins, so a "*" rule hides later rules of the same kind. The result
// points into script.rules and is null when the fixtures should answer.
const ScriptRule* rule_for(const ReflectionScript& script, const std::string& kind,
                           const std::string& key) {
  for (const ScriptRule& rule : script.rules) {
    if (rule.kind == kind && (rule.key == "*" || rule.key == key)) return &rule;
  }
  return nullptr;
}

// The answer to one question, or the status that ends the stream instead.
grpc::Status answer(const ReflectionScript& script, const v1::ServerReflectionRequest& request,
                    v1::ServerReflectionResponse& response) {
  std::string kind, key;
  // The question is a oneof, so at most one of these three holds. Any other question leaves kind
  // empty and, unless a rule matches, reaches the NOT_FOUND at the end.
  if (request.has_list_services()) kind = "list";
  if (request.has_file_containing_symbol()) kind = "symbol", key = request.file_containing_symbol();
  if (request.has_file_by_filename()) kind = "file", key = request.file_by_filename();
  if (const ScriptRule* rule = rule_for(script, kind, key)) {
    if (rule->action == "status") return grpc::Status(static_cast<grpc::StatusCode>(rule->code), rule->message);
    if (rule->action == "error") {
      // Code 5 is NOT_FOUND. Unlike a "status" rule, this error travels inside a normal response,
      // so the stream stays open for the next question.
      response.mutable_error_response()->set_error_code(5);
      response.mutable_error_response()->set_error_message("not found: " + key);
      return grpc::Status::OK;
    }
    if (rule->action == "big") {  // over 4 MiB
      // 5 << 20 is 5,242,880 bytes, above gRPC's default receive limit of 4,194,304, so a client
      // with default settings refuses the message.
      response.mutable_file_descriptor_response()->add_file_descriptor_proto(std::string(5 << 20, 'x'));
      return grpc::Status::OK;
    }
    if (rule->action == "garbage") {
      // These bytes do not parse as a FileDescriptorProto; the explicit length fixes the size at
      // three.
      response.mutable_file_descriptor_response()->add_file_descriptor_proto(std::string("\xff\xff\xff", 3));
      return grpc::Status::OK;
    }
    if (rule->action == "omit") {
      // Other files, but not the one asked for.
      auto* files = response.mutable_file_descriptor_response();
      for (const auto& file : script.files) {
        if (file.name() != key) files->add_file_descriptor_proto(file.SerializeAsString());
      }
      return grpc::Status::OK;
    }
  }
  if (kind == "list") {
    auto* list = response.mutable_list_services_response();
    std::vector<std::string> names = script.list;
    // The flag decides, not whether the list is empty: a bare "list" line in the script gives an
    // answer with no services at all.
    if (!script.list_set) {
      if (script.v1) names.push_back("grpc.reflection.v1.ServerReflection");
      if (script.v1alpha) names.push_back("grpc.reflection.v1alpha.ServerReflection");
      for (const auto& file : script.files) {
        for (const auto& service : file.service()) {
          names.push_back(file.package().empty() ? service.name() : file.package() + "." + service.name());
        }
      }
    }
    for (const std::string& name : names) list->add_service()->set_name(name);
    return grpc::Status::OK;
  }
  // The answer is collected apart from the response, so that finding nothing can still become a
  // status.
  std::set<std::string> seen;
  v1::FileDescriptorResponse files;
  if (kind == "symbol") {
    for (const auto& file : script.files) {
      if (symbols_of(file).count(key)) {
        with_imports(script, file.name(), seen, files);
        // The first file that defines the symbol wins, which makes the order of script.files
        // matter.
        break;
      }
    }
  } else if (kind == "file") {
    with_imports(script, key, seen, files);
  }
  if (files.file_descriptor_proto_size() == 0) {
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "not found: " + key);
  }
  *response.mutable_file_descriptor_response() = std::move(files);
  return grpc::Status::OK;
}

// A received message may be split over several slices, so they are joined before parsing.
std::string bytes_of(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  (void)buffer.Dump(&slices);
  std::string bytes;
  for (const auto& slice : slices) bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  return bytes;
}

// One call on a path no registered service handles.
class Reactor final : public grpc::ServerGenericBidiReactor {
 public:
  Reactor(ScriptedService& service, std::string path) : service_(service), path_(std::move(path)) {
    const ReflectionScript& script = service.script();
    // A reflection path counts only if the script turned that version on; otherwise it is treated
    // like any other unknown path.
    reflection_ = (path_ == kV1 && script.v1) || (path_ == kV1Alpha && script.v1alpha);
    auto canned = service.answers().find(path_);
    // Borrowed from the service's map, so the service must outlive the call.
    if (canned != service.answers().end()) canned_ = &canned->second;
    // The call is logged and refused without reading a message, so the log line holds only the
    // path.
    if (!reflection_ && !canned_) {
      service_.log().write(nlohmann::json{{"path", path_}}.dump());
      Finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, ""));
      return;
    }
    StartRead(&incoming_);
  }

  void OnReadDone(bool ok) override {
    // The client has finished sending, or the stream broke. A canned call that never sent a
    // message is still logged here, while a reflection stream has logged its questions one by one.
    if (!ok) {
      if (canned_) service_.log().write(nlohmann::json{{"path", path_}}.dump());
      Finish(grpc::Status::OK);
      return;
    }
    // Checked before reflection, so a canned answer for a reflection path replaces the scripted
    // one.
    if (canned_) {
      service_.log().write(nlohmann::json{{"path", path_}}.dump());
      grpc::Slice slice(*canned_);
      outgoing_ = grpc::ByteBuffer(&slice, 1);
      canned_ = nullptr;
      StartWriteAndFinish(&outgoing_, grpc::WriteOptions(), grpc::Status::OK);
      return;
    }
    // Both versions share one wire layout, so the v1 message also reads v1alpha questions.
    v1::ServerReflectionRequest request;
    request.ParseFromString(bytes_of(incoming_));
    nlohmann::json line{{"path", path_}};
    if (request.has_list_services()) line["listServices"] = request.list_services();
    if (request.has_file_containing_symbol()) line["fileContainingSymbol"] = request.file_containing_symbol();
    if (request.has_file_by_filename()) line["fileByFilename"] = request.file_by_filename();
    // Logged before answering, so a question whose answer is a failing status is in the log too.
    service_.log().write(line.dump());
    v1::ServerReflectionResponse response;
    grpc::Status status = answer(service_.script(), request, response);
    if (!status.ok()) {
      Finish(status);
      return;
    }
    *response.mutable_original_request() = request;
    grpc::Slice slice(response.SerializeAsString());
    // The buffer is a member because the write goes on after this method returns.
    outgoing_ = grpc::ByteBuffer(&slice, 1);
    StartWrite(&outgoing_);
  }

  void OnWriteDone(bool ok) override {
    if (!ok) {
      Finish(grpc::Status::CANCELLED);
      return;
    }
    // The next read starts only after the write is done, so the two buffers serve one question at
    // a time and answers keep the order of the questions.
    incoming_.Clear();
    StartRead(&incoming_);
  }

  void OnDone() override { delete this; }

 private:
  ScriptedService& service_;
  std::string path_;
  bool reflection_ = false;
  const std::string* canned_ = nullptr;
  grpc::ByteBuffer incoming_;
  grpc::ByteBuffer outgoing_;
};

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void CallLog::write(const std::string& line) {
  if (path_.empty()) return;
  // Calls may log from different threads. The stream is declared after the lock, so it is flushed
  // and closed before the lock is released, and each line is in the file when write returns.
  std::lock_guard lock(mutex_);
  std::ofstream out(path_, std::ios::app);
  out << line << "\n";
}

ReflectionScript load_script(const std::string& reflection, const std::string& files_dir,
                             const std::string& script_file) {
  ReflectionScript script;
  // "none" and "library" leave both flags false, so no scripted reflection path is served.
  script.v1 = reflection == "v1" || reflection == "both";
  script.v1alpha = reflection == "v1alpha" || reflection == "both";
  // demo.proto and what it imports, as a complete server would hold them.
  std::vector<const pb::FileDescriptor*> order;
  // Adds imports before the file that needs them, each once. It is a std::function because the
  // lambda calls itself.
  std::function<void(const pb::FileDescriptor*)> add = [&](const pb::FileDescriptor* file) {
    if (std::find(order.begin(), order.end(), file) != order.end()) return;
    for (int i = 0; i < file->dependency_count(); ++i) add(file->dependency(i));
    order.push_back(file);
  };
  add(demo::Ping::descriptor()->file());
  for (const pb::FileDescriptor* file : order) {
    script.files.emplace_back();
    file->CopyTo(&script.files.back());
  }
  if (!files_dir.empty()) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(files_dir)) {
      if (entry.path().extension() == ".txtpb") paths.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the served order, and so the first match for a
    // symbol, the same on each run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      pb::FileDescriptorProto file;
      if (!pb::TextFormat::ParseFromString(read_file(path), &file)) {
        throw std::runtime_error("not a FileDescriptorProto in text format: " + path.string());
      }
      script.files.push_back(std::move(file));
    }
  }
  if (script_file.empty()) return script;
  std::istringstream lines(read_file(script_file));
  std::string line;
  std::vector<std::string> withheld;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string verb;
    // Blank lines and lines whose first word starts with "#" are skipped.
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb == "list") {
      script.list_set = true;
      for (std::string name; words >> name;) script.list.push_back(name);
    } else if (verb == "withhold") {
      std::string name;
      words >> name;
      withheld.push_back(name);
    } else if (verb == "status" || verb == "error" || verb == "garbage" || verb == "big") {
      ScriptRule rule;
      rule.action = verb;
      // "status symbol demo.Ping 14 try later" gives kind "symbol", key "demo.Ping", code 14 and
      // message "try later"; std::ws drops the space before the message.
      words >> rule.kind >> rule.key;
      if (verb == "status") {
        words >> rule.code >> std::ws;
        std::getline(words, rule.message);
      }
      script.rules.push_back(rule);
    } else if (verb == "omit") {
      ScriptRule rule{"file", "", "omit"};
      words >> rule.key;
      script.rules.push_back(rule);
    } else {
      throw std::runtime_error("unknown script line: " + line);
    }
  }
  // Runs after the whole script is read, so a withhold line works wherever it stands. The symbols
  // and services of a withheld file vanish with it, while files that import it stay.
  std::erase_if(script.files, [&](const pb::FileDescriptorProto& file) {
    return std::find(withheld.begin(), withheld.end(), file.name()) != withheld.end();
  });
  return script;
}

grpc::ServerGenericBidiReactor* ScriptedService::CreateReactor(grpc::GenericCallbackServerContext* context) {
  return new Reactor(*this, context->method());  // owned by grpc until OnDone
}

}  // namespace quelvar::grpc_exec::testing
