// Descriptor repair for schemas fetched by reflection: a file map that may name imports the
// server never serves, use types no file defines, lack imports or misname map entries is mended.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <google/protobuf/descriptor.pb.h>

namespace quelvar::grpc_exec {

// File name to record, in byte order of the names.
using FileMap = std::map<std::string, google::protobuf::FileDescriptorProto>;
// Fully-qualified type names (".pkg.Outer.Inner").
using DefinedNames = std::unordered_set<std::string>;
// Reference key (".pkg.Msg", ".Msg") to "is an enum".
using UnresolvedReferences = std::map<std::string, bool>;
// (scope, type name, is an enum) of one field or method type reference.
using ReferenceVisitor = std::function<void(const std::string&, const std::string&, bool)>;

// Decodes each blob in order into the map, the last record of a name winning; the first blob
// that does not decode stops it with "Invalid descriptor from gRPC reflection: {why}".
std::optional<std::string> add_files(FileMap& map, const std::vector<std::string>& blobs);

DefinedNames types_defined_in(const google::protobuf::FileDescriptorProto& file);
void collect_defined(const std::string& scope,
                     const google::protobuf::RepeatedPtrField<google::protobuf::DescriptorProto>& messages,
                     const google::protobuf::RepeatedPtrField<google::protobuf::EnumDescriptorProto>& enums,
                     DefinedNames& defined);

// The protocol-buffer scope rule: the name under each enclosing scope, innermost first.
std::optional<std::string> resolve_name(std::string_view name, std::string_view scope,
                                        const DefinedNames& defined);

// Every field type (messages depth first) and then every method input and output type.
void for_each_reference(const google::protobuf::FileDescriptorProto& file,
                        const ReferenceVisitor& visitor);

// The references nothing in the map defines, by reference key.
UnresolvedReferences type_references(const FileMap& map);

// Drops absent imports (remapping public and weak indexes), imports the definers of what a
// file that lost an import uses, and adds "quelvar/missing/{package}.proto" placeholder files.
void add_placeholders(FileMap& map);

// What servers that derive their descriptors from schema objects of their own get wrong, mended
// after add_placeholders, in this order:
// - well-known types served in a form of their own (names, files) give way to the built-in file
//   that defines them, which enters the map with its imports; served copies equal to the
//   built-in ones stay;
// - every file imports each other file that defines a type it uses but cannot see (never itself,
//   never twice, never closing an import cycle);
// - a map entry message that is not named "{PascalCase(field)}Entry" takes that name, and its
//   field points at it again, unless another reference shares it or the name is taken.
// A set the pool accepts as served, with well-known types as built in, comes out unchanged.
void mend_served_files(FileMap& map);
void adopt_well_known_files(FileMap& map);
void import_used_files(FileMap& map);
void rename_map_entries(FileMap& map);

// The name the pool requires of the entry message of a map field: "counts_by_day" gives
// "CountsByDayEntry".
std::string map_entry_name(std::string_view field_name);

// Every record once, after the records it imports; a cycle's first file comes last.
std::vector<google::protobuf::FileDescriptorProto> dependency_order(FileMap map);

}  // namespace quelvar::grpc_exec
