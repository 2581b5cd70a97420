// Descriptor repair over small hand-written file maps: scope resolution, placeholders, index
// remapping and the dependency order, then the repaired map through a real descriptor pool.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>

#include "grpc_exec/repair.h"
#include "grpc_exec/schema.h"

namespace quelvar::grpc_exec {
namespace {
namespace pb = google::protobuf;

// The input is protobuf text format. EXPECT is used because the ASSERT macros return without a
// value and so cannot stand in a function that returns one; after a parse failure the caller goes
// on with whatever was read.
pb::FileDescriptorProto file(const std::string& text) {
  pb::FileDescriptorProto proto;
  EXPECT_TRUE(pb::TextFormat::ParseFromString(text, &proto)) << text;
  return proto;
}

FileMap map_of(const std::vector<std::string>& texts) {
  FileMap map;
  for (const std::string& text : texts) {
    pb::FileDescriptorProto proto = file(text);
    // The key is the name inside the record, so two texts with the same name leave only the later
    // one.
    map[proto.name()] = proto;
  }
  return map;
}
// A braced list of literals prefers this overload, since a conversion to an initializer_list
// parameter ranks above one to a vector. Naming the vector type in the call then selects the other
// overload, which keeps this one from calling itself.
FileMap map_of(std::initializer_list<std::string> texts) { return map_of(std::vector<std::string>(texts)); }

// Keeps the order of the files, because the dependency order is what the callers compare.
std::vector<std::string> names(const std::vector<pb::FileDescriptorProto>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.name());
  return out;
}

// For import lists where the test fixes which names are present but not their order.
std::vector<std::string> sorted(const pb::RepeatedPtrField<std::string>& list) {
  std::vector<std::string> out(list.begin(), list.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Builds the ordered records into a fresh pool; the joined errors, empty when accepted.
std::string build(FileMap map) {
  // The pool has no underlying database or generated pool, so even google/protobuf files must come
  // from the map. A type that is missing there shows up as an error instead of being found
  // elsewhere.
  pb::DescriptorPool pool;
  struct Errors : pb::DescriptorPool::ErrorCollector {
    void AddError(const std::string& f, const std::string&, const pb::Message*, ErrorLocation,
                  const std::string& m) override {
      // One entry reads "b.proto: message; ", so a test can search for the file name and the
      // reason together.
      text += f + ": " + m + "; ";
    }
    std::string text;
  } errors;
  // The result of each build is ignored on purpose of the loop: a refused file does not stop it,
  // and errors in later files are gathered too. Files must arrive with imports before importers,
  // as the pool resolves an import only among files it has already built.
  for (const auto& record : dependency_order(std::move(map))) pool.BuildFileCollectingErrors(record, &errors);
  return errors.text;
}

// Three kinds of loss in one file: Money is defined in shop/money.proto but not imported, while
// Status and audit.Trail are defined nowhere in the map. The one import, shop/common.proto, is not
// in the map either, and the public index 0 points at it.
const char* kOrder = R"(name: "shop/order.proto" package: "shop.sales" syntax: "proto3"
  dependency: "shop/common.proto" public_dependency: 0
  message_type { name: "Order"
    field { name: "total" number: 1 type: TYPE_MESSAGE type_name: ".shop.sales.Money" }
    field { name: "state" number: 2 type: TYPE_ENUM type_name: ".shop.sales.Status" }
    field { name: "trail" number: 3 type: TYPE_MESSAGE type_name: ".audit.Trail" } })";
const char* kMoney = R"(name: "shop/money.proto" package: "shop.sales" syntax: "proto3"
  message_type { name: "Money" field { name: "units" number: 1 type: TYPE_INT64 } })";

// Dropping shop/common.proto means the file has lost an import, which makes the repair look for
// files that define its types. Money leads to shop/money.proto; Status and Trail lead to one
// placeholder file for each of their packages, shop.sales and audit.
TEST(Repair, WorkedExample) {
  FileMap map = map_of({kOrder, kMoney});
  add_placeholders(map);
  const auto& order = map.at("shop/order.proto");
  // None of the original imports is kept: 0 + 1 defining file + 2 placeholders = 3.
  ASSERT_EQ(order.dependency_size(), 3);
  // The defining file must come first; the two placeholders after it are checked without regard to
  // order.
  EXPECT_EQ(order.dependency(0), "shop/money.proto");
  EXPECT_EQ(sorted(order.dependency()),
            (std::vector<std::string>{"quelvar/missing/audit.proto",
                                      "quelvar/missing/shop.sales.proto", "shop/money.proto"}));
  // The public index has to go with its import. Left at 0 it would now mark shop/money.proto as a
  // public import.
  EXPECT_EQ(order.public_dependency_size(), 0);
  const auto& audit = map.at("quelvar/missing/audit.proto");
  EXPECT_EQ(audit.package(), "audit");
  EXPECT_EQ(audit.syntax(), "proto3");
  ASSERT_EQ(audit.message_type_size(), 1);
  EXPECT_EQ(audit.message_type(0).name(), "Trail");
  // The placeholder message is empty: it exists so that the reference resolves, and says nothing
  // about the real fields.
  EXPECT_EQ(audit.message_type(0).field_size(), 0);
  const auto& sales = map.at("quelvar/missing/shop.sales.proto");
  ASSERT_EQ(sales.enum_type_size(), 1);
  EXPECT_EQ(sales.enum_type(0).name(), "Status");
  // An enum needs at least one value, and proto3 requires the first to be zero, so the placeholder
  // cannot stay empty as the message does.
  ASSERT_EQ(sales.enum_type(0).value_size(), 1);
  EXPECT_EQ(sales.enum_type(0).value(0).name(), "STATUS_UNSPECIFIED");
  EXPECT_EQ(sales.enum_type(0).value(0).number(), 0);
  // dependency_order takes the map over, and the build below needs it again.
  FileMap copy = map;
  // The three files without imports come first and shop/order.proto, which imports them all, comes
  // last.
  EXPECT_EQ(names(dependency_order(std::move(copy))),
            (std::vector<std::string>{"quelvar/missing/audit.proto", "quelvar/missing/shop.sales.proto",
                                      "shop/money.proto", "shop/order.proto"}));
  EXPECT_EQ(build(std::move(map)), "");
}

// The full name is tried under each scope, dropping one trailing part at a time. Money in
// .shop.sales.Order.Line misses at .shop.sales.Order.Line.Money and .shop.sales.Order.Money, then
// hits .shop.sales.Money, so the outer .Money is not reached.
TEST(Repair, ResolveNameTriesEveryEnclosingScopeInnermostFirst) {
  // Defined names are fully qualified and start with a dot. The dot also decides how a reference
  // is read: .other.Money is absolute, so it gives nothing even though .Money exists, while the
  // same kind of name without the dot would be searched outwards.
  const DefinedNames defined = {".shop.sales.Money", ".Money", ".other.Thing", ".shop.sales.Order.Line"};
  struct Case { std::string name, scope; std::optional<std::string> expected; };
  const Case cases[] = {
      {"Money", ".shop.sales.Order.Line", ".shop.sales.Money"},
      {"Money", "", ".Money"},
      {"sales.Money", ".shop.x", ".shop.sales.Money"},
      {".other.Money", ".other", std::nullopt},
      {".other.Thing", ".shop", ".other.Thing"},
      {"Thing", ".shop", std::nullopt},
      {"Order.Line", ".shop.sales.Order", ".shop.sales.Order.Line"},
  };
  // A dotted name moves outwards as a whole: sales.Money in .shop.x fails at .shop.x.sales.Money
  // and is found at .shop.sales.Money.
  for (const Case& c : cases) EXPECT_EQ(resolve_name(c.name, c.scope, defined), c.expected) << c.name << " in " << c.scope;
}

// Messages and enums share one set, each under its package and enclosing messages. Enum values
// such as S and C are not types and stay out.
TEST(Repair, TypesDefinedInNamesNestedTypes) {
  auto set = types_defined_in(file(R"(name: "a.proto" package: "shop.sales"
    message_type { name: "Order" nested_type { name: "Line" } enum_type { name: "State" value { name: "S" number: 0 } } }
    enum_type { name: "Currency" value { name: "C" number: 0 } })"));
  EXPECT_EQ(set, (DefinedNames{".shop.sales.Currency", ".shop.sales.Order.State",
                                ".shop.sales.Order.Line", ".shop.sales.Order"}));
}

TEST(Repair, PublicAndWeakIndexesFollowTheKeptImports) {
  // In main.proto only b.proto is in the map, so a.proto (index 0) goes and b.proto moves from 1
  // to 0. The public list 1, 0, 5 becomes 0 alone: 1 is remapped, 0 pointed at the lost file and 5
  // was never valid. The weak list -1, 1 becomes 0 in the same way.
  FileMap map = map_of({R"(name: "main.proto" dependency: "a.proto" dependency: "b.proto"
                           public_dependency: 1 public_dependency: 0 public_dependency: 5
                           weak_dependency: -1 weak_dependency: 1)",
                        R"(name: "b.proto")", R"(name: "c.proto" dependency: "b.proto" public_dependency: 3)"});
  add_placeholders(map);
  const auto& main = map.at("main.proto");
  EXPECT_EQ(std::vector<std::string>(main.dependency().begin(), main.dependency().end()),
            std::vector<std::string>{"b.proto"});
  EXPECT_EQ(std::vector<int>(main.public_dependency().begin(), main.public_dependency().end()),
            std::vector<int>{0});
  EXPECT_EQ(std::vector<int>(main.weak_dependency().begin(), main.weak_dependency().end()),
            std::vector<int>{0});
  EXPECT_EQ(map.at("c.proto").public_dependency_size(), 0);  // out of range, nothing lost
  EXPECT_EQ(map.size(), 3u);  // every reference resolves: no placeholder file
}

TEST(Repair, PlaceholderNamesAndKinds) {
  // The file has no imports and names four types that it lacks or has in different ways: relative,
  // absolute, enum and service method. The method input .p.M is defined in the file itself and
  // must not turn up as unresolved.
  FileMap map = map_of({R"(name: "x.proto" package: "p"
    message_type { name: "M"
      field { name: "a" number: 1 type: TYPE_MESSAGE type_name: "Foo" }
      field { name: "b" number: 2 type: TYPE_ENUM type_name: ".pkg.Status" }
      field { name: "c" number: 3 type: TYPE_ENUM type_name: ".pkg.OrderState" } }
    service { name: "S" method { name: "Get" input_type: ".p.M" output_type: ".q.Out" } })"});
  // The flag is true for an enum. The relative Foo, found in no scope, is recorded at the root as
  // .Foo; method types count as messages.
  EXPECT_EQ(type_references(map), (UnresolvedReferences{{".Foo", false}, {".pkg.Status", true},
                                                        {".pkg.OrderState", true}, {".q.Out", false}}));
  add_placeholders(map);
  // Types without a package go to a file named with an underscore, since there is no package name
  // to build the file name from.
  const auto& root = map.at("quelvar/missing/_.proto");
  // The package is left unset, not set to an empty string.
  EXPECT_FALSE(root.has_package());
  EXPECT_EQ(root.message_type(0).name(), "Foo");
  const auto& pkg = map.at("quelvar/missing/pkg.proto");
  ASSERT_EQ(pkg.enum_type_size(), 2);
  // Placeholder types come out in name order, so OrderState precedes Status although the fields
  // refer to them the other way round.
  EXPECT_EQ(pkg.enum_type(0).name(), "OrderState");
  // The enum name is upper-cased as it stands, with no underscore between its words. The prefix
  // matters because protobuf puts enum values in the scope around the enum: two enums of one
  // package could not both hold a plain UNSPECIFIED.
  EXPECT_EQ(pkg.enum_type(0).value(0).name(), "ORDERSTATE_UNSPECIFIED");
  EXPECT_EQ(pkg.enum_type(1).value(0).name(), "STATUS_UNSPECIFIED");
  EXPECT_EQ(map.at("quelvar/missing/q.proto").message_type(0).name(), "Out");
  // Placeholder imports are added even though this file lost no import, unlike imports of files
  // that define a type.
  EXPECT_EQ(sorted(map.at("x.proto").dependency()),
            (std::vector<std::string>{"quelvar/missing/_.proto", "quelvar/missing/pkg.proto",
                                      "quelvar/missing/q.proto"}));
  EXPECT_EQ(build(std::move(map)), "");
}

// user.proto uses Money but declares no import, so nothing was dropped from it and
// add_placeholders leaves it alone. No placeholder appears either, because the type is defined in
// the map. Adding such an import is the work of mend_served_files, which is not called here.
TEST(Repair, AFileThatLostNothingGetsNoDefinerImport) {
  FileMap map = map_of({R"(name: "user.proto" package: "p"
                           message_type { name: "U" field { name: "m" number: 1 type: TYPE_MESSAGE type_name: ".p.Money" } })",
                        R"(name: "money.proto" package: "p" message_type { name: "Money" })"});
  add_placeholders(map);
  EXPECT_EQ(map.at("user.proto").dependency_size(), 0);
  EXPECT_NE(build(std::move(map)), "");  // the pool then refuses the unimported type
}

TEST(Repair, ClashingPlaceholderEnumValuesAreLeftForThePool) {
  // Status and STATUS are distinct type names, but both upper-case to STATUS_UNSPECIFIED. The two
  // values then meet in the scope of package pkg.
  FileMap map = map_of({R"(name: "x.proto" package: "pkg"
    message_type { name: "M"
      field { name: "a" number: 1 type: TYPE_ENUM type_name: ".pkg.Status" }
      field { name: "b" number: 2 type: TYPE_ENUM type_name: ".pkg.STATUS" } })"});
  add_placeholders(map);
  // Both enums are still written; the repair neither merges nor renames them, and the clash
  // surfaces as an error from the pool.
  EXPECT_EQ(map.at("quelvar/missing/pkg.proto").enum_type_size(), 2);
  EXPECT_NE(build(std::move(map)).find("STATUS_UNSPECIFIED"), std::string::npos);
}

TEST(Repair, DependencyOrder) {
  struct Case { std::vector<std::string> files; std::vector<std::string> expected; };
  // In the cycle, A is entered first and its import B is finished before it; the way back from B
  // to A is not followed again, which gives B, A. An import that is not in the map adds no entry.
  // In the last row a needs c and c needs b, so b, c, a comes out with b listed once.
  const Case cases[] = {
      {{R"(name: "A" dependency: "B")", R"(name: "B" dependency: "A")"}, {"B", "A"}},
      {{R"(name: "A" dependency: "gone.proto")"}, {"A"}},
      {{R"(name: "a" dependency: "c")", R"(name: "b")", R"(name: "c" dependency: "b")"}, {"b", "c", "a"}},
  };
  for (const Case& c : cases) {
    FileMap map;
    for (const std::string& text : c.files) {
      auto proto = file(text);
      map[proto.name()] = proto;
    }
    EXPECT_EQ(names(dependency_order(std::move(map))), c.expected);
  }
}

TEST(Repair, AddFiles) {
  FileMap map;
  // An empty optional means success, and an empty list of files is a success that changes nothing.
  EXPECT_EQ(add_files(map, {}), std::nullopt);
  EXPECT_TRUE(map.empty());
  pb::FileDescriptorProto first = file(R"(name: "a.proto" package: "one")");
  pb::FileDescriptorProto second = file(R"(name: "a.proto" package: "two")");
  // Both records carry the name a.proto; the later one replaces the earlier without an error.
  EXPECT_EQ(add_files(map, {first.SerializeAsString(), second.SerializeAsString()}), std::nullopt);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("a.proto").package(), "two");

  FileMap partial;
  pb::FileDescriptorProto b = file(R"(name: "b.proto")");
  // The bad record stands between two good ones to show where the work stops. Three FF bytes
  // cannot be parsed: each has its continuation bit set, so the first varint never ends.
  auto error = add_files(partial, {b.SerializeAsString(), std::string("\xff\xff\xff", 3), first.SerializeAsString()});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("Invalid descriptor from gRPC reflection: ", 0), 0u) << *error;
  // Files read before the failure stay in the map and those after it are not read: b.proto is
  // present, a.proto is not. A caller that needs all or nothing has to discard the map itself.
  EXPECT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial.count("b.proto"), 1u);
}

TEST(Repair, TheLastReferenceDecidesWhetherAKeyIsAnEnum) {
  // K and .K come down to the same key. Field a calls it an enum and field b, read later, calls it
  // a message, so the entry ends up as false.
  FileMap map = map_of({R"(name: "x.proto"
    message_type { name: "M"
      field { name: "a" number: 1 type: TYPE_ENUM type_name: "K" }
      field { name: "b" number: 2 type: TYPE_MESSAGE type_name: ".K" } })"});
  EXPECT_EQ(type_references(map), (UnresolvedReferences{{".K", false}}));
}

// ---- The mends of what servers that derive descriptors from their own schema objects serve ----

void describe_messages(const std::string& scope, const pb::RepeatedPtrField<pb::DescriptorProto>& messages,
                       std::string& text) {
  for (const pb::DescriptorProto& message : messages) {
    const std::string name = scope + "." + message.name();
    // The mark shows that a renamed entry still has its map_entry option, without which the field
    // would no longer be a map.
    text += "  " + name + (message.options().map_entry() ? " (entry)" : "");
    for (const auto& field : message.field()) {
      // Scalar fields have no type name and are left out, so a message with only such fields
      // prints as its bare name.
      if (!field.type_name().empty()) text += " " + field.name() + ":" + field.type_name();
    }
    text += "\n";
    // Nested messages follow their parent directly, with the parent's full name as their scope.
    describe_messages(name, message.nested_type(), text);
  }
}

// What the mends touch: each file's imports, then its messages with their map-entry mark and the
// type names of their fields.
std::string describe(const FileMap& map) {
  std::string text;
  for (const auto& [name, record] : map) {
    text += name + " <-";
    for (const std::string& dependency : record.dependency()) text += " " + dependency;
    text += "\n";
    // Without a package the scope is empty, so a top-level message M still prints as .M.
    describe_messages(record.package().empty() ? "" : "." + record.package(), record.message_type(), text);
  }
  return text;
}

// One top-level type of a built-in well-known file, as text for a served file.
std::string built_in_type(const std::string& file_name, const std::string& type_name) {
  // The text is taken from the built-in descriptor rather than written by hand, so the copy served
  // in a test matches it exactly. Only top-level messages are searched.
  const auto built_in = well_known_file(file_name);
  EXPECT_TRUE(built_in.has_value()) << file_name;
  for (const auto& message : built_in->message_type()) {
    // ShortDebugString gives the body on one line in text format; the wrapper makes it a field of
    // a file record that file() can parse.
    if (message.name() == type_name) return "message_type { " + message.ShortDebugString() + " }";
  }
  ADD_FAILURE() << type_name << " is not in " << file_name;
  return "";
}

// A served lab.proto whose map entry is named after its field without "Entry", with a relative
// reference to it, as such servers write them.
const char* kSample = R"(name: "lab.proto" package: "lab"
  message_type { name: "Sample"
    field { name: "counts_by_day" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: "CountsByDay" }
    nested_type { name: "CountsByDay" options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 } } })";

// The well-known Struct family in the form such servers serve it: one file named after the
// package, field names in lower camel case, the map entry named "Fields".
const char* kServedStruct = R"(name: "google_protobuf.proto" package: "google.protobuf"
  message_type { name: "Struct"
    field { name: "fields" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: "Fields" }
    nested_type { name: "Fields" options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: "Value" } } }
  message_type { name: "Value" oneof_decl { name: "kind" }
    field { name: "nullValue" number: 1 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: "NullValue" oneof_index: 0 }
    field { name: "numberValue" number: 2 label: LABEL_OPTIONAL type: TYPE_DOUBLE oneof_index: 0 }
    field { name: "stringValue" number: 3 label: LABEL_OPTIONAL type: TYPE_STRING oneof_index: 0 }
    field { name: "boolValue" number: 4 label: LABEL_OPTIONAL type: TYPE_BOOL oneof_index: 0 }
    field { name: "structValue" number: 5 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: "Struct" oneof_index: 0 }
    field { name: "listValue" number: 6 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: "ListValue" oneof_index: 0 } }
  message_type { name: "ListValue"
    field { name: "values" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: "Value" } }
  enum_type { name: "NullValue" value { name: "NULL_VALUE" number: 0 } })";

// Underscores are dropped and the letter after them is raised, as is the first letter; others keep
// their case, so takenAt gives TakenAt. A digit does not raise the next letter: x1y gives X1y. The
// pool derives the same name from the field and refuses a map entry that is called anything else.
TEST(Mend, MapEntryNameIsThePascalCaseFieldNameWithEntry) {
  const std::pair<std::string, std::string> cases[] = {
      {"fields", "FieldsEntry"}, {"counts_by_day", "CountsByDayEntry"}, {"takenAt", "TakenAtEntry"},
      {"_x", "XEntry"},          {"a__b", "ABEntry"},                   {"x1y", "X1yEntry"},
  };
  for (const auto& [field, entry] : cases) EXPECT_EQ(map_entry_name(field), entry) << field;
}

TEST(Mend, ServedSetsAreMendedOrLeftForThePool) {
  struct Case {
    std::string what;
    std::vector<std::string> files;
    std::string expected;  // describe() after the mends
    std::string refusal;   // a part of the pool's refusal; empty: the pool accepts
  };
  // An entry is renamed only when the new name is free and a single field uses it: an entry shared
  // by counts and more could match the name of just one. Unmended entries keep even their relative
  // references. In the cycle case a.proto gets its import of b.proto first, after which the
  // opposite import would close the loop, so b.proto goes without and the pool refuses .one.A.
  const Case cases[] = {
      {"an entry named after its field is renamed and its reference rewritten",
       {kSample},
       "lab.proto <-\n"
       "  .lab.Sample counts_by_day:.lab.Sample.CountsByDayEntry\n"
       "  .lab.Sample.CountsByDayEntry (entry)\n",
       ""},
      {"an entry that two fields share is left as served",
       {R"(name: "lab.proto" package: "lab"
          message_type { name: "Sample"
            field { name: "counts" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: "Counts" }
            field { name: "more" number: 2 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".lab.Sample.Counts" }
            nested_type { name: "Counts" options { map_entry: true }
              field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
              field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 } } })"},
       "lab.proto <-\n"
       "  .lab.Sample counts:Counts more:.lab.Sample.Counts\n"
       "  .lab.Sample.Counts (entry)\n",
       "map_entry should not be set explicitly"},
      {"an entry whose canonical name is taken is left as served",
       {R"(name: "lab.proto" package: "lab"
          message_type { name: "Sample"
            field { name: "counts" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: "Counts" }
            nested_type { name: "CountsEntry" }
            nested_type { name: "Counts" options { map_entry: true }
              field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
              field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 } } })"},
       "lab.proto <-\n"
       "  .lab.Sample counts:Counts\n"
       "  .lab.Sample.CountsEntry\n"
       "  .lab.Sample.Counts (entry)\n",
       "map_entry should not be set explicitly"},
      {"a file that uses another package's type without importing it gets the import",
       {R"(name: "lab_v1.proto" package: "lab.v1"
          message_type { name: "Probe" field { name: "tag" number: 1 type: TYPE_MESSAGE type_name: "common.Tag" } })",
        R"(name: "lab_common.proto" package: "lab.common" message_type { name: "Tag" })"},
       "lab_common.proto <-\n"
       "  .lab.common.Tag\n"
       "lab_v1.proto <- lab_common.proto\n"
       "  .lab.v1.Probe tag:common.Tag\n",
       ""},
      {"an import that would close a cycle is left out",
       {R"(name: "a.proto" package: "one"
          message_type { name: "A" field { name: "b" number: 1 type: TYPE_MESSAGE type_name: ".two.B" } })",
        R"(name: "b.proto" package: "two"
          message_type { name: "B" field { name: "a" number: 1 type: TYPE_MESSAGE type_name: ".one.A" } })"},
       "a.proto <- b.proto\n"
       "  .one.A b:.two.B\n"
       "b.proto <-\n"
       "  .two.B a:.one.A\n",
       "b.proto: \".one.A\" is not defined."},
      {"well-known types served in a form of their own give way to the built-in file; an exact copy stays",
       {kServedStruct + std::string(" ") + built_in_type("google/protobuf/timestamp.proto", "Timestamp"),
        R"(name: "lab.proto" package: "lab"
          message_type { name: "Sample"
            field { name: "details" number: 1 type: TYPE_MESSAGE type_name: "google.protobuf.Struct" }
            field { name: "takenAt" number: 2 type: TYPE_MESSAGE type_name: "google.protobuf.Timestamp" } })"},
       "google/protobuf/struct.proto <-\n"
       "  .google.protobuf.Struct fields:.google.protobuf.Struct.FieldsEntry\n"
       "  .google.protobuf.Struct.FieldsEntry (entry) value:.google.protobuf.Value\n"
       "  .google.protobuf.Value null_value:.google.protobuf.NullValue struct_value:.google.protobuf.Struct "
       "list_value:.google.protobuf.ListValue\n"
       "  .google.protobuf.ListValue values:.google.protobuf.Value\n"
       "google_protobuf.proto <-\n"
       "  .google.protobuf.Timestamp\n"
       "lab.proto <- google/protobuf/struct.proto google_protobuf.proto\n"
       "  .lab.Sample details:google.protobuf.Struct takenAt:google.protobuf.Timestamp\n",
       ""},
  };
  // In the Struct row the served fields are called nullValue and the like, so that family differs
  // from the built-in one and moves to google/protobuf/struct.proto. Timestamp equals its built-in
  // form and stays in google_protobuf.proto. lab.proto uses both and therefore gets two imports.
  for (const Case& c : cases) {
    FileMap map = map_of(c.files);
    // Placeholders come first, so the mends see a set in which each reference already has a
    // definition somewhere. common.Tag used in lab.v1 is found at .lab.common.Tag, which leads to
    // the import of lab_common.proto.
    add_placeholders(map);
    mend_served_files(map);
    // The description has to be taken before the next step, which moves the map away.
    EXPECT_EQ(describe(map), c.expected) << c.what;
    const std::string refusal = build(std::move(map));
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "") << c.what;
    } else {
      // Only a part of the refusal is compared, as the joined text may hold further errors that
      // follow from the first.
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
    }
  }
}

TEST(Mend, ARenamedEntryMakesARealMapField) {
  // The sample refers only to its own types, so it needs no placeholders before the mend.
  FileMap map = map_of({kSample});
  mend_served_files(map);
  pb::DescriptorPool pool;
  for (const auto& record : dependency_order(std::move(map))) ASSERT_NE(pool.BuildFile(record), nullptr);
  // The descriptor belongs to the pool and is valid only as long as the pool lives.
  const pb::FieldDescriptor* field = pool.FindFieldByName("lab.Sample.counts_by_day");
  ASSERT_NE(field, nullptr);
  // The pool's acceptance alone would not show this: a plain repeated message field would be
  // accepted as well. is_map also needs the map_entry option on the type that the field refers to.
  EXPECT_TRUE(field->is_map());
}

TEST(Mend, SetsThePoolAcceptsAsServedComeOutUnchanged) {
  // Each set holds something a mend looks for but in a form that needs none, so a mend that acts
  // too eagerly changes a record here.
  const std::vector<std::vector<std::string>> sets = {
      // The worked example of the repair: imports the repair gave it, placeholders.
      {kOrder, kMoney},
      // A type seen through a public import needs no import of its own.
      {R"(name: "a.proto" package: "p" message_type { name: "A" })",
       R"(name: "b.proto" package: "p" dependency: "a.proto" public_dependency: 0)",
       R"(name: "c.proto" package: "p" dependency: "b.proto"
          message_type { name: "C" field { name: "a" number: 1 type: TYPE_MESSAGE type_name: "A" } })"},
      // A map entry already named as the pool wants it, and a well-known file under its own name.
      {R"(name: "lab.proto" package: "lab" dependency: "google/protobuf/timestamp.proto"
          message_type { name: "Sample"
            field { name: "counts" number: 1 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".lab.Sample.CountsEntry" }
            field { name: "at" number: 2 type: TYPE_MESSAGE type_name: ".google.protobuf.Timestamp" }
            nested_type { name: "CountsEntry" options { map_entry: true }
              field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
              field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 } } })",
       well_known_file("google/protobuf/timestamp.proto")->ShortDebugString()},
      // Well-known types served under another file name, exactly as built in.
      {R"(name: "google_protobuf.proto" package: "google.protobuf" )" +
           built_in_type("google/protobuf/timestamp.proto", "Timestamp"),
       R"(name: "lab.proto" package: "lab" dependency: "google_protobuf.proto"
          message_type { name: "S" field { name: "at" number: 1 type: TYPE_MESSAGE type_name: "google.protobuf.Timestamp" } })"},
  };
  for (const auto& texts : sets) {
    FileMap map = map_of(texts);
    add_placeholders(map);
    // This is the premise of the test: the pool must accept the set before the mends run. The map
    // is passed by copy because it is compared below.
    ASSERT_EQ(build(map), "") << texts.front();
    FileMap mended = map;
    mend_served_files(mended);
    // The loop below walks only the names of the original map, so a file added by the mends would
    // be noticed only through the size.
    ASSERT_EQ(mended.size(), map.size()) << texts.front();
    for (const auto& [name, record] : map) {
      // Comparing serialized bytes covers every field of the record, including the order of
      // imports and the exact spelling of type names: a relative reference rewritten to its
      // absolute form would already fail.
      EXPECT_EQ(mended.at(name).SerializeAsString(), record.SerializeAsString()) << name;
    }
  }
}

}  // namespace
}  // namespace quelvar::grpc_exec
