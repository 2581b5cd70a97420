// The test peer's generic service: scripted reflection answers from descriptor fixtures, canned
// answers for named paths, Unimplemented for every other path, and the JSON-lines call log.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.pb.h>
#include <grpcpp/generic/async_generic_service.h>

namespace quelvar::grpc_exec::testing {

// The whole file, or an exception naming it.
std::string read_file(const std::string& path);

// One line per incoming call; an empty path means no log.
class CallLog {
 public:
  explicit CallLog(std::string path) : path_(std::move(path)) {}
  void write(const std::string& line);

 private:
  std::string path_;
  std::mutex mutex_;
};

// A rule of the script: how one kind of question ("list", "symbol", "file") with one text (or
// "*") is answered instead of from the fixtures.
struct ScriptRule {
  std::string kind;
  std::string key;
  std::string action;  // "status", "error", "garbage", "big", "omit" (every served file but the asked one)
  int code = 0;
  std::string message;
};

struct ReflectionScript {
  bool v1 = false;
  bool v1alpha = false;
  std::vector<google::protobuf::FileDescriptorProto> files;  // served, in order
  std::vector<std::string> list;  // the list answer; empty: computed from the files
  bool list_set = false;
  std::vector<ScriptRule> rules;
};

// Reads the fixtures (*.txtpb in text format, in name order) and the script lines; withheld
// files are left out of the served set. Throws on a line it does not understand.
ReflectionScript load_script(const std::string& reflection, const std::string& files_dir,
                             const std::string& script_file);

class ScriptedService final : public grpc::CallbackGenericService {
 public:
  ScriptedService(ReflectionScript script, std::map<std::string, std::string> answers,
                  CallLog& log)
      : script_(std::move(script)), answers_(std::move(answers)), log_(log) {}

  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override;

  const ReflectionScript& script() const { return script_; }
  const std::map<std::string, std::string>& answers() const { return answers_; }
  CallLog& log() { return log_; }

 private:
  ReflectionScript script_;
  std::map<std::string, std::string> answers_;
  CallLog& log_;
};

}  // namespace quelvar::grpc_exec::testing
