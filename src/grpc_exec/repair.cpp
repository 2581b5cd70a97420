// The repair functions over the file map: name collection, scope resolution, the reference walk,
// placeholders and the dependency order the pool builder needs.
#include "grpc_exec/repair.h"

#include <cctype>
#include <functional>
#include <set>
#include <type_traits>

#include "grpc_exec/schema.h"

namespace quelvar::grpc_exec {
namespace pb = google::protobuf;

namespace {

// Scopes here carry a leading dot and no trailing one: package "a.b" gives ".a.b", no package
// gives "". Appending "." and a type name therefore yields a valid full name in both cases.
std::string file_scope(const pb::FileDescriptorProto& file) {
  return file.package().empty() ? std::string() : "." + file.package();
}

// A relative name is keyed as if it stood at the root, so "Msg" and ".Msg" share the key ".Msg".
// Placeholders are recorded and looked up under this key, so both sides must build it here.
std::string reference_key(const std::string& name) {
  return !name.empty() && name.front() == '.' ? name : "." + name;
}

// The scope handed to the visitor is the full name of the message holding the field, not of what
// encloses it, so resolve_name looks first among the types nested in that message.
void walk_messages(const std::string& scope,
                   const pb::RepeatedPtrField<pb::DescriptorProto>& messages,
                   const ReferenceVisitor& visitor) {
  for (const pb::DescriptorProto& message : messages) {
    const std::string name = scope + "." + message.name();
    for (const pb::FieldDescriptorProto& field : message.field()) {
      if (field.type_name().empty()) continue;
      visitor(name, field.type_name(), field.type() == pb::FieldDescriptorProto::TYPE_ENUM);
    }
    walk_messages(name, message.nested_type(), visitor);
  }
}

// Keeps the indexes that point at a kept import, renumbered for the shortened list.
void remap_indexes(pb::RepeatedField<std::int32_t>& indexes, const std::vector<bool>& known) {
  // An index becomes the count of kept imports before it: with imports kept, lost, kept, the
  // indexes 0, 1, 2 become 0, 1.
  pb::RepeatedField<std::int32_t> kept;
  for (std::int32_t i : indexes) {
    // Negative and out-of-range indexes are dropped too, since the records come from a server and
    // `known` must not be read outside its bounds.
    if (i < 0 || static_cast<std::size_t>(i) >= known.size() || !known[i]) continue;
    std::int32_t before = 0;
    for (std::int32_t j = 0; j < i; ++j) before += known[j] ? 1 : 0;
    kept.Add(before);
  }
  indexes.Swap(&kept);
}

bool imports(const pb::FileDescriptorProto& file, const std::string& name) {
  for (const std::string& dependency : file.dependency()) {
    if (dependency == name) return true;
  }
  return false;
}

// Who defines each fully-qualified type name; when two files define one, the later in map order.
std::map<std::string, std::string> definers_of(const FileMap& map) {
  std::map<std::string, std::string> definers;
  for (const auto& [name, file] : map) {
    for (const std::string& type : types_defined_in(file)) definers[type] = name;
  }
  return definers;
}

// The files whose types `name` sees: itself, its imports, and what those import publicly, on and on.
std::unordered_set<std::string> visible_files(const FileMap& map, const std::string& name) {
  std::unordered_set<std::string> seen{name};
  std::vector<std::string> open;
  // Every direct import counts, public or not; from there on only public imports are followed.
  if (auto found = map.find(name); found != map.end()) {
    for (const std::string& dependency : found->second.dependency()) {
      if (seen.insert(dependency).second) open.push_back(dependency);
    }
  }
  while (!open.empty()) {
    auto found = map.find(open.back());
    open.pop_back();
    // A file the map lacks stays in `seen` but leads nowhere, so callers must be ready for names
    // without a record.
    if (found == map.end()) continue;
    const pb::FileDescriptorProto& file = found->second;
    for (std::int32_t i : file.public_dependency()) {
      if (i < 0 || i >= file.dependency_size()) continue;
      if (seen.insert(file.dependency(i)).second) open.push_back(file.dependency(i));
    }
  }
  return seen;
}

// Whether `to` is among the files that `from` imports, directly or through other imports.
bool reaches(const FileMap& map, const std::string& from, const std::string& to) {
  // `seen` keeps an existing import cycle from looping forever. `to` is compared before `seen` is
  // consulted, so a path leading back to `from` is still found when both are the same file.
  std::unordered_set<std::string> seen{from};
  std::vector<std::string> open{from};
  while (!open.empty()) {
    auto found = map.find(open.back());
    open.pop_back();
    if (found == map.end()) continue;
    for (const std::string& dependency : found->second.dependency()) {
      if (dependency == to) return true;
      if (seen.insert(dependency).second) open.push_back(dependency);
    }
  }
  return false;
}

// Calls `visit` with the fully-qualified name of every message, depth first, able to change it.
void each_message(const std::string& scope, pb::RepeatedPtrField<pb::DescriptorProto>& messages,
                  const std::function<void(const std::string&, pb::DescriptorProto&)>& visit) {
  for (pb::DescriptorProto& message : messages) {
    const std::string name = scope + "." + message.name();
    // The name is computed before the visitor runs, so nested messages are reported under the old
    // name even if the visitor renames this one.
    visit(name, message);
    each_message(name, *message.mutable_nested_type(), visit);
  }
}

// Whether a name is already a symbol in the message's own scope.
bool taken_in(const pb::DescriptorProto& message, const std::string& name) {
  // Nested messages, enums, enum values, fields and oneofs share one namespace in protobuf, so a
  // new entry name must miss all of them.
  for (const auto& nested : message.nested_type()) {
    if (nested.name() == name) return true;
  }
  for (const auto& e : message.enum_type()) {
    if (e.name() == name) return true;
    for (const auto& value : e.value()) {
      if (value.name() == name) return true;  // enum values live in the enclosing scope
    }
  }
  for (const auto& field : message.field()) {
    if (field.name() == name) return true;
  }
  for (const auto& oneof : message.oneof_decl()) {
    if (oneof.name() == name) return true;
  }
  return false;
}

void visit(const std::string& name, FileMap& map, std::unordered_set<std::string>& visited,
           std::vector<pb::FileDescriptorProto>& result) {
  // Marking the name before descending is what ends a cycle: if a imports b and b imports a,
  // starting at a gives b, then a.
  if (!visited.insert(name).second) return;
  auto found = map.find(name);
  if (found == map.end()) return;
  // The record leaves the map before the recursion, so the loop below walks a local list that
  // deeper calls cannot move or erase.
  pb::FileDescriptorProto record = std::move(found->second);
  map.erase(found);
  for (const std::string& dependency : record.dependency()) visit(dependency, map, visited, result);
  result.push_back(std::move(record));
}

}  // namespace

// Returns nothing on success and the message on failure. Records decoded before the failing blob
// stay in the map.
std::optional<std::string> add_files(FileMap& map, const std::vector<std::string>& blobs) {
  for (const std::string& blob : blobs) {
    pb::FileDescriptorProto record;
    // The runtime's parser gives no reason of its own.
    if (!record.ParseFromString(blob)) {
      return std::string(
          "Invalid descriptor from gRPC reflection: the bytes are not a valid FileDescriptorProto");
    }
    // The name is copied out first because the record that owns it is moved in the same call.
    std::string name = record.name();
    map.insert_or_assign(std::move(name), std::move(record));
  }
  return std::nullopt;
}

// Each message's full name becomes the scope of its nested types: Outer with a nested Inner in
// package pkg adds ".pkg.Outer.Inner" and ".pkg.Outer". Enum values are not collected, as only
// types can be referenced.
void collect_defined(const std::string& scope,
                     const pb::RepeatedPtrField<pb::DescriptorProto>& messages,
                     const pb::RepeatedPtrField<pb::EnumDescriptorProto>& enums,
                     DefinedNames& defined) {
  for (const pb::EnumDescriptorProto& e : enums) defined.insert(scope + "." + e.name());
  for (const pb::DescriptorProto& message : messages) {
    std::string name = scope + "." + message.name();
    collect_defined(name, message.nested_type(), message.enum_type(), defined);
    // Moved only now, because the recursive call above still needed the name as its scope.
    defined.insert(std::move(name));
  }
}

DefinedNames types_defined_in(const pb::FileDescriptorProto& file) {
  DefinedNames defined;
  collect_defined(file_scope(file), file.message_type(), file.enum_type(), defined);
  return defined;
}

std::optional<std::string> resolve_name(std::string_view name, std::string_view scope,
                                        const DefinedNames& defined) {
  // A leading dot marks a full name, which matches exactly or not at all; the scope plays no part.
  if (!name.empty() && name.front() == '.') {
    std::string full(name);
    if (defined.count(full)) return full;
    return std::nullopt;
  }
  // "Inner" in scope ".pkg.Outer" is tried as ".pkg.Outer.Inner", ".pkg.Inner" and ".Inner". The
  // empty scope has no dot left to cut, which ends the search.
  for (;;) {
    std::string candidate = std::string(scope) + "." + std::string(name);
    if (defined.count(candidate)) return candidate;
    auto dot = scope.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    scope = scope.substr(0, dot);
  }
}

void for_each_reference(const pb::FileDescriptorProto& file, const ReferenceVisitor& visitor) {
  const std::string scope = file_scope(file);
  walk_messages(scope, file.message_type(), visitor);
  for (const pb::ServiceDescriptorProto& service : file.service()) {
    for (const pb::MethodDescriptorProto& method : service.method()) {
      // Method types resolve from the package scope, not from the service, and are reported as
      // non-enums because a method takes and returns messages.
      if (!method.input_type().empty()) visitor(scope, method.input_type(), false);
      if (!method.output_type().empty()) visitor(scope, method.output_type(), false);
    }
  }
}

UnresolvedReferences type_references(const FileMap& map) {
  DefinedNames defined;
  // All files are pooled before any reference is checked, so a type counts as defined even when
  // the file using it does not import its definer.
  for (const auto& [name, file] : map) defined.merge(types_defined_in(file));
  UnresolvedReferences unresolved;
  for (const auto& [name, file] : map) {
    for_each_reference(file, [&](const std::string& scope, const std::string& type, bool is_enum) {
      // References with the same key collapse into one entry, and the last one visited decides
      // whether it is an enum.
      if (!resolve_name(type, scope, defined)) unresolved[reference_key(type)] = is_enum;
    });
  }
  return unresolved;
}

// The order of the steps matters: indexes are renumbered while absent imports are dropped, and
// later steps only append imports, so the renumbered indexes keep pointing at the right files.
void add_placeholders(FileMap& map) {
  // 1. Drop absent imports, keeping public and weak indexes on the imports they named.
  std::unordered_set<std::string> known;
  for (const auto& [name, file] : map) known.insert(name);
  std::vector<std::string> lost_imports;
  for (auto& [name, file] : map) {
    std::vector<bool> present;
    pb::RepeatedPtrField<std::string> kept;
    for (const std::string& dependency : file.dependency()) {
      present.push_back(known.count(dependency) > 0);
      if (present.back()) *kept.Add() = dependency;
    }
    // A shorter list is the sign that an import was lost; only these files get definers added in
    // step 3.
    if (kept.size() != file.dependency_size()) lost_imports.push_back(name);
    remap_indexes(*file.mutable_public_dependency(), present);
    remap_indexes(*file.mutable_weak_dependency(), present);
    file.mutable_dependency()->Swap(&kept);
  }

  // 2. Who defines what; the later file in map order wins.
  const std::map<std::string, std::string> definers = definers_of(map);

  // 3. A file that lost an import imports every file that defines a type it uses.
  DefinedNames defined;
  for (const auto& [type, file] : definers) defined.insert(type);
  for (const std::string& name : lost_imports) {
    pb::FileDescriptorProto& file = map.at(name);
    // Definers are gathered during the walk and added after it. Several references may name the
    // same file, and the check against the growing import list lets it in once.
    std::vector<std::string> needed;
    for_each_reference(file, [&](const std::string& scope, const std::string& type, bool) {
      if (auto found = resolve_name(type, scope, defined)) needed.push_back(definers.at(*found));
    });
    for (const std::string& definer : needed) {
      if (definer != name && !imports(file, definer)) file.add_dependency(definer);
    }
  }

  // 4. Placeholder types for what nothing defines, one file per package.
  const UnresolvedReferences unresolved = type_references(map);
  // With nothing unresolved there are no placeholders to build or import, and the map is already
  // complete.
  if (unresolved.empty()) return;
  std::map<std::string, pb::FileDescriptorProto> placeholders;
  std::map<std::string, std::string> stood_in_by;
  for (const auto& [key, is_enum] : unresolved) {
    // The key ".acme.v1.Order" splits into package "acme.v1" and name "Order", placed in
    // "quelvar/missing/acme.v1.proto". The key ".Order" has no package and goes to
    // "quelvar/missing/_.proto".
    std::string_view rest = key;
    while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    auto dot = rest.rfind('.');
    std::string package = dot == std::string_view::npos ? "" : std::string(rest.substr(0, dot));
    std::string simple(dot == std::string_view::npos ? rest : rest.substr(dot + 1));
    const std::string file_name = "quelvar/missing/" + (package.empty() ? "_" : package) + ".proto";
    // Types of one package share a file: the first creates it and sets its header, later ones only
    // add to it.
    auto [slot, created] = placeholders.try_emplace(file_name);
    pb::FileDescriptorProto& placeholder = slot->second;
    if (created) {
      placeholder.set_name(file_name);
      if (!package.empty()) placeholder.set_package(package);
      placeholder.set_syntax("proto3");
    }
    if (is_enum) {
      pb::EnumDescriptorProto* e = placeholder.add_enum_type();
      e->set_name(simple);
      std::string upper = simple;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // A proto3 enum needs a first value of zero. Values live in the scope around the enum, so
      // the enum's own name goes into them: Color gets COLOR_UNSPECIFIED and Size gets
      // SIZE_UNSPECIFIED.
      pb::EnumValueDescriptorProto* value = e->add_value();
      value->set_name(upper + "_UNSPECIFIED");
      value->set_number(0);
    } else {
      placeholder.add_message_type()->set_name(simple);
    }
    stood_in_by[key] = file_name;
  }

  // 5. Every file imports the placeholder files its references name.
  for (auto& [name, file] : map) {
    // A set, so that many references to one placeholder file give a single import; the pool
    // rejects a file that lists an import twice.
    std::unordered_set<std::string> wanted;
    for_each_reference(file, [&](const std::string&, const std::string& type, bool) {
      if (auto found = stood_in_by.find(reference_key(type)); found != stood_in_by.end()) {
        wanted.insert(found->second);
      }
    });
    for (const std::string& placeholder : wanted) file.add_dependency(placeholder);
  }

  // 6.
  for (auto& [name, placeholder] : placeholders) map.insert_or_assign(name, std::move(placeholder));
}

// Each built-in file the map lacks by name is tried in turn. It is adopted only if some served
// top-level type bears one of its type names, or one from the built-in imports gathered with it,
// but serializes to different bytes.
void adopt_well_known_files(FileMap& map) {
  for (const char* name : well_known_file_names()) {
    // A file served under the well-known name is kept as it is, and so are files adopted in an
    // earlier turn.
    if (map.count(name)) continue;
    // The built-in file with the built-in files it imports that the map lacks, and their
    // top-level types by full name (well-known types are never nested), as bytes.
    std::vector<pb::FileDescriptorProto> adopted;
    std::map<std::string, std::string> canonical;
    std::unordered_set<std::string> wanted_names{name};
    std::vector<std::string> wanted{name};
    while (!wanted.empty()) {
      std::optional<pb::FileDescriptorProto> record = well_known_file(wanted.back());
      wanted.pop_back();
      if (!record) continue;
      const std::string scope = file_scope(*record);
      for (const auto& message : record->message_type()) {
        canonical[scope + "." + message.name()] = message.SerializeAsString();
      }
      for (const auto& e : record->enum_type()) canonical[scope + "." + e.name()] = e.SerializeAsString();
      for (const std::string& dependency : record->dependency()) {
        // An import the map already has is not gathered, so its types stay out of `canonical` and
        // are neither compared nor dropped. `wanted_names` keeps a shared import from being queued
        // twice.
        if (!map.count(dependency) && wanted_names.insert(dependency).second) wanted.push_back(dependency);
      }
      adopted.push_back(std::move(*record));
    }

    bool differs = false;
    auto compare = [&](const std::string& scope, const auto& types) {
      for (const auto& type : types) {
        auto found = canonical.find(scope + "." + type.name());
        // Types the built-in files do not define are ignored. The comparison is of serialized
        // bytes, so a difference in any serialized part of the descriptor counts.
        if (found != canonical.end() && found->second != type.SerializeAsString()) differs = true;
      }
    };
    for (const auto& [file_name, file] : map) {
      compare(file_scope(file), file.message_type());
      compare(file_scope(file), file.enum_type());
    }
    // Equal copies can stay even in a file of another name, because the built-in file is then not
    // added and nothing is defined twice.
    if (!differs) continue;

    auto drop_served = [&](const std::string& scope, auto& types) {
      std::remove_reference_t<decltype(types)> kept;
      for (auto& type : types) {
        // Once one type differs, equal copies go too: the adopted files define all these names,
        // and a second definition would clash in the pool.
        if (!canonical.count(scope + "." + type.name())) *kept.Add() = std::move(type);
      }
      types.Swap(&kept);
    };
    // This must run before the adopted files enter the map, or it would strip their types as well.
    for (auto& [file_name, file] : map) {
      const std::string scope = file_scope(file);
      drop_served(scope, *file.mutable_message_type());
      drop_served(scope, *file.mutable_enum_type());
    }
    // Served files that used the dropped types do not import these records yet; import_used_files
    // adds those imports afterwards.
    for (pb::FileDescriptorProto& record : adopted) {
      std::string record_name = record.name();
      map.emplace(std::move(record_name), std::move(record));
    }
  }
}

void import_used_files(FileMap& map) {
  const std::map<std::string, std::string> definers = definers_of(map);
  DefinedNames defined;
  std::map<std::string, DefinedNames> defined_by_file;
  for (const auto& [type, file] : definers) defined.insert(type);
  // Computed once for the whole run, as the loop below changes only imports and never which types
  // a file defines.
  for (const auto& [name, file] : map) defined_by_file.emplace(name, types_defined_in(file));

  for (auto& [name, file] : map) {
    DefinedNames seen;
    for (const std::string& visible : visible_files(map, name)) {
      if (auto found = defined_by_file.find(visible); found != defined_by_file.end()) {
        seen.insert(found->second.begin(), found->second.end());
      }
    }
    std::vector<std::string> needed;
    for_each_reference(file, [&](const std::string& scope, const std::string& type, bool) {
      // A type the file can already see needs no import, even when `definers` names another file
      // for it.
      if (resolve_name(type, scope, seen)) return;
      if (auto found = resolve_name(type, scope, defined)) needed.push_back(definers.at(*found));
    });
    for (const std::string& definer : needed) {
      // An import that would close a cycle stays out: the pool then says what is still wrong.
      if (definer == name || imports(file, definer) || reaches(map, definer, name)) continue;
      // Later files see this import in their own cycle check. If a and b use each other's types
      // and neither imports the other, a, first in map order, gets its import and b does not.
      file.add_dependency(definer);
    }
  }
}

// Underscores are dropped and raise the next character, which changes only if it is a lowercase
// ASCII letter: "a1_2b" gives "A12bEntry" and "fooBar" gives "FooBarEntry".
std::string map_entry_name(std::string_view field_name) {
  std::string name;
  bool upper_next = true;
  for (const char c : field_name) {
    if (c == '_') {
      upper_next = true;
    } else if (upper_next) {
      name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      upper_next = false;
    } else {
      name += c;
    }
  }
  return name + "Entry";
}

// Works in two passes: the first collects references, fields and entries under the names as
// served, the second renames. Renaming during the first would make later lookups in `defined`
// miss.
void rename_map_entries(FileMap& map) {
  DefinedNames defined;
  for (const auto& [name, file] : map) defined.merge(types_defined_in(file));

  // Every reference by what it resolves to; the fields among them by where they stand.
  std::map<std::string, int> references;
  // A message and a field index stand for the field. The pointers here and in Entry stay valid
  // because neither pass adds or removes messages; only names change.
  struct Referrer {
    pb::DescriptorProto* message;
    int field;
  };
  std::map<std::string, Referrer> referring_field;
  struct Entry {
    pb::DescriptorProto* parent;
    pb::DescriptorProto* entry;
  };
  std::map<std::string, Entry> entries;
  for (auto& [name, file] : map) {
    for_each_reference(file, [&](const std::string& scope, const std::string& type, bool) {
      if (auto found = resolve_name(type, scope, defined)) ++references[*found];
    });
    each_message(file_scope(file), *file.mutable_message_type(),
                 [&](const std::string& full_name, pb::DescriptorProto& message) {
                   for (int i = 0; i < message.field_size(); ++i) {
                     const pb::FieldDescriptorProto& field = message.field(i);
                     if (field.type_name().empty()) continue;
                     if (auto found = resolve_name(field.type_name(), full_name, defined)) {
                       // A later field overwrites an earlier one, which does no harm: the slot is
                       // used only when the reference count is exactly one.
                       referring_field[*found] = Referrer{&message, i};
                     }
                   }
                   for (pb::DescriptorProto& nested : *message.mutable_nested_type()) {
                     if (nested.options().map_entry()) {
                       entries.emplace(full_name + "." + nested.name(), Entry{&message, &nested});
                     }
                   }
                 });
  }

  for (auto& [full_name, at] : entries) {
    auto field_at = referring_field.find(full_name);
    // The count covers method types as well as fields. With a second reference, renaming would
    // leave that one pointing at a name that no longer exists; with none, there is no field to
    // take the name from.
    if (references[full_name] != 1 || field_at == referring_field.end()) continue;
    // The field must stand in the message that directly holds the entry, and must be repeated, as
    // protobuf requires of a map field.
    if (field_at->second.message != at.parent) continue;
    pb::FieldDescriptorProto& field = *at.parent->mutable_field(field_at->second.field);
    if (field.label() != pb::FieldDescriptorProto::LABEL_REPEATED) continue;
    const std::string canonical = map_entry_name(field.name());
    // An entry already named correctly is left alone, including its field's type name as served.
    // The clash check reads current names, so it also sees entries renamed earlier in this loop.
    if (canonical == at.entry->name() || taken_in(*at.parent, canonical)) continue;
    at.entry->set_name(canonical);
    // The parent's prefix is kept up to its last dot: ".pkg.Stats.Foo" for the field counts_by_day
    // becomes ".pkg.Stats.CountsByDayEntry". The leading dot makes it resolve without a scope
    // search.
    field.set_type_name(full_name.substr(0, full_name.rfind('.') + 1) + canonical);
  }
}

// Adoption comes first because it moves types into files that their users do not import yet, which
// the second step then supplies.
void mend_served_files(FileMap& map) {
  adopt_well_known_files(map);
  import_used_files(map);
  rename_map_entries(map);
}

// Takes the map by value because visit empties it as it goes. If a imports c and b imports
// nothing, the result is c, a, b; imports the map lacks are skipped.
std::vector<pb::FileDescriptorProto> dependency_order(FileMap map) {
  // The names are copied out first, since visit erases entries and would invalidate a loop over
  // the map itself.
  std::vector<std::string> names;
  for (const auto& [name, file] : map) names.push_back(name);
  std::unordered_set<std::string> visited;
  std::vector<pb::FileDescriptorProto> result;
  for (const std::string& name : names) visit(name, map, visited, result);
  return result;
}

}  // namespace quelvar::grpc_exec
