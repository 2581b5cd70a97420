// Descriptor repair over small hand-written file maps: scope resolution, placeholders, index
// remapping and the dependency order, then the repaired map through a real descriptor pool.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>

#include "grpc_exec/repair.h"

namespace quelvar::grpc_exec {
namespace {
namespace pb = google::protobuf;

pb::FileDescriptorProto file(const std::string& text) {
  pb::FileDescriptorProto proto;
  EXPECT_TRUE(pb::TextFormat::ParseFromString(text, &proto)) << text;
  return proto;
}

FileMap map_of(std::initializer_list<std::string> texts) {
  FileMap map;
  for (const std::string& text : texts) {
    pb::FileDescriptorProto proto = file(text);
    map[proto.name()] = proto;
  }
  return map;
}

std::vector<std::string> names(const std::vector<pb::FileDescriptorProto>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.name());
  return out;
}

std::vector<std::string> sorted(const pb::RepeatedPtrField<std::string>& list) {
  std::vector<std::string> out(list.begin(), list.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Builds the ordered records into a fresh pool; the joined errors, empty when accepted.
std::string build(FileMap map) {
  pb::DescriptorPool pool;
  struct Errors : pb::DescriptorPool::ErrorCollector {
    void AddError(const std::string& f, const std::string&, const pb::Message*, ErrorLocation,
                  const std::string& m) override {
      text += f + ": " + m + "; ";
    }
    std::string text;
  } errors;
  for (const auto& record : dependency_order(std::move(map))) pool.BuildFileCollectingErrors(record, &errors);
  return errors.text;
}

const char* kOrder = R"(name: "shop/order.proto" package: "shop.sales" syntax: "proto3"
  dependency: "shop/common.proto" public_dependency: 0
  message_type { name: "Order"
    field { name: "total" number: 1 type: TYPE_MESSAGE type_name: ".shop.sales.Money" }
    field { name: "state" number: 2 type: TYPE_ENUM type_name: ".shop.sales.Status" }
    field { name: "trail" number: 3 type: TYPE_MESSAGE type_name: ".audit.Trail" } })";
const char* kMoney = R"(name: "shop/money.proto" package: "shop.sales" syntax: "proto3"
  message_type { name: "Money" field { name: "units" number: 1 type: TYPE_INT64 } })";

TEST(Repair, WorkedExample) {
  FileMap map = map_of({kOrder, kMoney});
  add_placeholders(map);
  const auto& order = map.at("shop/order.proto");
  ASSERT_EQ(order.dependency_size(), 3);
  EXPECT_EQ(order.dependency(0), "shop/money.proto");
  EXPECT_EQ(sorted(order.dependency()),
            (std::vector<std::string>{"quelvar/missing/audit.proto",
                                      "quelvar/missing/shop.sales.proto", "shop/money.proto"}));
  EXPECT_EQ(order.public_dependency_size(), 0);
  const auto& audit = map.at("quelvar/missing/audit.proto");
  EXPECT_EQ(audit.package(), "audit");
  EXPECT_EQ(audit.syntax(), "proto3");
  ASSERT_EQ(audit.message_type_size(), 1);
  EXPECT_EQ(audit.message_type(0).name(), "Trail");
  EXPECT_EQ(audit.message_type(0).field_size(), 0);
  const auto& sales = map.at("quelvar/missing/shop.sales.proto");
  ASSERT_EQ(sales.enum_type_size(), 1);
  EXPECT_EQ(sales.enum_type(0).name(), "Status");
  ASSERT_EQ(sales.enum_type(0).value_size(), 1);
  EXPECT_EQ(sales.enum_type(0).value(0).name(), "STATUS_UNSPECIFIED");
  EXPECT_EQ(sales.enum_type(0).value(0).number(), 0);
  FileMap copy = map;
  EXPECT_EQ(names(dependency_order(std::move(copy))),
            (std::vector<std::string>{"quelvar/missing/audit.proto", "quelvar/missing/shop.sales.proto",
                                      "shop/money.proto", "shop/order.proto"}));
  EXPECT_EQ(build(std::move(map)), "");
}

TEST(Repair, ResolveNameTriesEveryEnclosingScopeInnermostFirst) {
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
  for (const Case& c : cases) EXPECT_EQ(resolve_name(c.name, c.scope, defined), c.expected) << c.name << " in " << c.scope;
}

TEST(Repair, TypesDefinedInNamesNestedTypes) {
  auto set = types_defined_in(file(R"(name: "a.proto" package: "shop.sales"
    message_type { name: "Order" nested_type { name: "Line" } enum_type { name: "State" value { name: "S" number: 0 } } }
    enum_type { name: "Currency" value { name: "C" number: 0 } })"));
  EXPECT_EQ(set, (DefinedNames{".shop.sales.Currency", ".shop.sales.Order.State",
                                ".shop.sales.Order.Line", ".shop.sales.Order"}));
}

TEST(Repair, PublicAndWeakIndexesFollowTheKeptImports) {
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
  FileMap map = map_of({R"(name: "x.proto" package: "p"
    message_type { name: "M"
      field { name: "a" number: 1 type: TYPE_MESSAGE type_name: "Foo" }
      field { name: "b" number: 2 type: TYPE_ENUM type_name: ".pkg.Status" }
      field { name: "c" number: 3 type: TYPE_ENUM type_name: ".pkg.OrderState" } }
    service { name: "S" method { name: "Get" input_type: ".p.M" output_type: ".q.Out" } })"});
  EXPECT_EQ(type_references(map), (UnresolvedReferences{{".Foo", false}, {".pkg.Status", true},
                                                        {".pkg.OrderState", true}, {".q.Out", false}}));
  add_placeholders(map);
  const auto& root = map.at("quelvar/missing/_.proto");
  EXPECT_FALSE(root.has_package());
  EXPECT_EQ(root.message_type(0).name(), "Foo");
  const auto& pkg = map.at("quelvar/missing/pkg.proto");
  ASSERT_EQ(pkg.enum_type_size(), 2);
  EXPECT_EQ(pkg.enum_type(0).name(), "OrderState");
  EXPECT_EQ(pkg.enum_type(0).value(0).name(), "ORDERSTATE_UNSPECIFIED");
  EXPECT_EQ(pkg.enum_type(1).value(0).name(), "STATUS_UNSPECIFIED");
  EXPECT_EQ(map.at("quelvar/missing/q.proto").message_type(0).name(), "Out");
  EXPECT_EQ(sorted(map.at("x.proto").dependency()),
            (std::vector<std::string>{"quelvar/missing/_.proto", "quelvar/missing/pkg.proto",
                                      "quelvar/missing/q.proto"}));
  EXPECT_EQ(build(std::move(map)), "");
}

TEST(Repair, AFileThatLostNothingGetsNoDefinerImport) {
  FileMap map = map_of({R"(name: "user.proto" package: "p"
                           message_type { name: "U" field { name: "m" number: 1 type: TYPE_MESSAGE type_name: ".p.Money" } })",
                        R"(name: "money.proto" package: "p" message_type { name: "Money" })"});
  add_placeholders(map);
  EXPECT_EQ(map.at("user.proto").dependency_size(), 0);
  EXPECT_NE(build(std::move(map)), "");  // the pool then refuses the unimported type
}

TEST(Repair, ClashingPlaceholderEnumValuesAreLeftForThePool) {
  FileMap map = map_of({R"(name: "x.proto" package: "pkg"
    message_type { name: "M"
      field { name: "a" number: 1 type: TYPE_ENUM type_name: ".pkg.Status" }
      field { name: "b" number: 2 type: TYPE_ENUM type_name: ".pkg.STATUS" } })"});
  add_placeholders(map);
  EXPECT_EQ(map.at("quelvar/missing/pkg.proto").enum_type_size(), 2);
  EXPECT_NE(build(std::move(map)).find("STATUS_UNSPECIFIED"), std::string::npos);
}

TEST(Repair, DependencyOrder) {
  struct Case { std::vector<std::string> files; std::vector<std::string> expected; };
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
  EXPECT_EQ(add_files(map, {}), std::nullopt);
  EXPECT_TRUE(map.empty());
  pb::FileDescriptorProto first = file(R"(name: "a.proto" package: "one")");
  pb::FileDescriptorProto second = file(R"(name: "a.proto" package: "two")");
  EXPECT_EQ(add_files(map, {first.SerializeAsString(), second.SerializeAsString()}), std::nullopt);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("a.proto").package(), "two");

  FileMap partial;
  pb::FileDescriptorProto b = file(R"(name: "b.proto")");
  auto error = add_files(partial, {b.SerializeAsString(), std::string("\xff\xff\xff", 3), first.SerializeAsString()});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("Invalid descriptor from gRPC reflection: ", 0), 0u) << *error;
  EXPECT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial.count("b.proto"), 1u);
}

TEST(Repair, TheLastReferenceDecidesWhetherAKeyIsAnEnum) {
  FileMap map = map_of({R"(name: "x.proto"
    message_type { name: "M"
      field { name: "a" number: 1 type: TYPE_ENUM type_name: "K" }
      field { name: "b" number: 2 type: TYPE_MESSAGE type_name: ".K" } })"});
  EXPECT_EQ(type_references(map), (UnresolvedReferences{{".K", false}}));
}

}  // namespace
}  // namespace quelvar::grpc_exec
