// A compiled service schema: the descriptor pool with everything it is built over and the
// factory of its dynamic messages. Messages made from it must not outlive it.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>

#include "support/result.h"

namespace quelvar::grpc_exec {

struct Schema {
  // Declaration order is destruction order reversed: the pool goes before what it reads from.
  std::unique_ptr<google::protobuf::compiler::SourceTree> source_tree;
  std::unique_ptr<google::protobuf::SimpleDescriptorDatabase> well_known;
  std::unique_ptr<google::protobuf::compiler::SourceTreeDescriptorDatabase> database;
  std::unique_ptr<google::protobuf::DescriptorPool> pool;
  std::unique_ptr<google::protobuf::DynamicMessageFactory> factory;
};

using SchemaHandle = std::shared_ptr<const Schema>;

// Compiles the pasted text as the one file "quelvar_import.proto", which may import only the
// twelve well-known-type files. The schema, or the user-facing error text.
support::Result<SchemaHandle> compile_definition(std::string_view text);

// The built-in copy of one of the twelve well-known-type files, by its import name.
std::optional<google::protobuf::FileDescriptorProto> well_known_file(std::string_view name);
// The import names of those twelve files.
std::span<const char* const> well_known_file_names();

// A new, empty message of the type; owned by the caller, valid while the schema lives.
std::unique_ptr<google::protobuf::Message> new_message(const Schema& schema,
                                                       const google::protobuf::Descriptor* type);

}  // namespace quelvar::grpc_exec
