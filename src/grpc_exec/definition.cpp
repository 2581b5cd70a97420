// Compiling a pasted .proto text: one in-memory file under a source-tree database, with the
// well-known-type files copied from the generated pool as the only other files it can import.
#include <google/protobuf/compiler/plugin.pb.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <vector>

#include "grpc_exec/schema.h"
#include "support/text.h"

namespace quelvar::grpc_exec {
namespace pb = google::protobuf;

namespace {

constexpr const char* kFileName = "quelvar_import.proto";

constexpr const char* kWellKnownFiles[] = {
    "google/protobuf/any.proto",         "google/protobuf/api.proto",
    "google/protobuf/compiler/plugin.proto", "google/protobuf/descriptor.proto",
    "google/protobuf/duration.proto",    "google/protobuf/empty.proto",
    "google/protobuf/field_mask.proto",  "google/protobuf/source_context.proto",
    "google/protobuf/struct.proto",      "google/protobuf/timestamp.proto",
    "google/protobuf/type.proto",        "google/protobuf/wrappers.proto",
};

// The pasted text as the only file of its source tree, under exactly one name.
class SingleFile final : public pb::compiler::SourceTree {
 public:
  explicit SingleFile(std::string text) : text_(std::move(text)) {}
  pb::io::ZeroCopyInputStream* Open(const std::string& filename) override {
    if (filename != kFileName) return nullptr;  // "File not found.": the next resolver answers
    return new pb::io::ArrayInputStream(text_.data(), static_cast<int>(text_.size()));
  }

 private:
  std::string text_;
};

// Errors only, as "{file}:{line}:{column}: {message}" with 1-based positions.
class Errors final : public pb::compiler::MultiFileErrorCollector {
 public:
  void AddError(const std::string& filename, int line, int column,
                const std::string& message) override {
    // A well-known name that is not ours is looked up in the source tree first; its "not
    // found" is no error, and a truly missing import is reported at the import itself.
    if (line < 0 && filename != kFileName) return;
    std::string text = filename;
    if (line >= 0) text += ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1);
    text += ": " + rewrite(message);
    errors.push_back(std::move(text));
  }
  void AddWarning(const std::string&, int, int, const std::string&) override {}

  std::vector<std::string> errors;

 private:
  static std::string rewrite(const std::string& message) {
    auto quoted_name = [&](std::string_view prefix, std::string_view suffix) -> std::string {
      if (message.rfind(prefix, 0) != 0 || message.size() < prefix.size() + suffix.size() ||
          message.compare(message.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return {};
      }
      return message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
    };
    if (auto name = quoted_name("Import \"", "\" was not found or had errors."); !name.empty()) {
      return "import '" + name + "' not found";
    }
    if (auto name = quoted_name("Import \"", "\" was listed twice."); !name.empty()) {
      return "import '" + name + "' was listed twice";
    }
    const std::string cycle = "File recursively imports itself: ";
    if (message.rfind(cycle, 0) == 0) return "import cycle detected: " + message.substr(cycle.size());
    return message;
  }
};

pb::FileDescriptorProto copy_of(const char* name) {
  // The generated pool only holds plugin.proto when its generated code is linked in.
  (void)pb::compiler::CodeGeneratorRequest::descriptor();
  const pb::FileDescriptor* file = pb::DescriptorPool::generated_pool()->FindFileByName(name);
  pb::FileDescriptorProto proto;
  file->CopyTo(&proto);
  return proto;
}

std::unique_ptr<pb::SimpleDescriptorDatabase> well_known_files() {
  auto database = std::make_unique<pb::SimpleDescriptorDatabase>();
  for (const char* name : kWellKnownFiles) database->Add(copy_of(name));
  return database;
}

}  // namespace

support::Result<SchemaHandle> compile_definition(std::string_view text) {
  if (support::trim_white_space(text).empty()) {
    return support::Failure{
        "The gRPC service definition is empty: paste a .proto file or turn on server reflection"};
  }
  auto schema = std::make_shared<Schema>();
  schema->source_tree = std::make_unique<SingleFile>(std::string(text));
  schema->well_known = well_known_files();
  schema->database = std::make_unique<pb::compiler::SourceTreeDescriptorDatabase>(
      schema->source_tree.get(), schema->well_known.get());
  Errors errors;
  schema->database->RecordErrorsTo(&errors);
  schema->pool = std::make_unique<pb::DescriptorPool>(
      schema->database.get(), schema->database->GetValidationErrorCollector());
  const pb::FileDescriptor* file = schema->pool->FindFileByName(kFileName);
  schema->database->RecordErrorsTo(nullptr);
  if (!file || !errors.errors.empty()) {
    std::string joined;
    for (const std::string& error : errors.errors) {
      if (!joined.empty()) joined += "; ";
      joined += error;
    }
    if (joined.empty()) joined = "the definition could not be built";
    return support::Failure{"Could not compile the gRPC service definition: " + joined};
  }
  schema->factory = std::make_unique<pb::DynamicMessageFactory>(schema->pool.get());
  return SchemaHandle(std::move(schema));
}

std::span<const char* const> well_known_file_names() { return kWellKnownFiles; }

std::optional<pb::FileDescriptorProto> well_known_file(std::string_view name) {
  for (const char* known : kWellKnownFiles) {
    if (name == known) return copy_of(known);
  }
  return std::nullopt;
}

std::unique_ptr<pb::Message> new_message(const Schema& schema, const pb::Descriptor* type) {
  return std::unique_ptr<pb::Message>(schema.factory->GetPrototype(type)->New());
}

}  // namespace quelvar::grpc_exec
