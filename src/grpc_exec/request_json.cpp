// Pre-reading request JSON: a descriptor-guided pass that drops unknown keys, so that protobuf's
// parser can run with unknown fields refused (which keeps unknown enum names an error).
#include "grpc_exec/request_json.h"

#include <nlohmann/json.hpp>

namespace quelvar::grpc_exec {
namespace pb = google::protobuf;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kMaxDepth = 127;

const pb::FieldDescriptor* find_field(const pb::Descriptor* type, const std::string& key) {
  if (const auto* field = type->FindFieldByName(key)) return field;
  for (int i = 0; i < type->field_count(); ++i) {
    if (type->field(i)->json_name() == key) return type->field(i);
  }
  return nullptr;
}

bool is_free_form(const pb::Descriptor* type) {
  const std::string& name = type->full_name();
  return name == "google.protobuf.Struct" || name == "google.protobuf.Value" ||
         name == "google.protobuf.ListValue";
}

bool has_special_form(const pb::Descriptor* type) {
  return type->file()->name().rfind("google/protobuf/", 0) == 0 &&
         type->well_known_type() != pb::Descriptor::WELLKNOWNTYPE_UNSPECIFIED;
}

void strip(Json& value, const pb::Descriptor* type);

void strip_field_value(Json& value, const pb::FieldDescriptor* field) {
  if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return;
  if (field->is_map()) {
    const pb::FieldDescriptor* map_value = field->message_type()->map_value();
    if (value.is_object() && map_value->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
      for (auto& [key, entry] : value.items()) strip(entry, map_value->message_type());
    }
    return;
  }
  if (field->is_repeated()) {
    if (value.is_array()) {
      for (Json& element : value) strip(element, field->message_type());
    }
    return;
  }
  strip(value, field->message_type());
}

void strip_any(Json& value, const pb::Descriptor* any) {
  auto type_url = value.find("@type");
  if (type_url == value.end() || !type_url->is_string()) return;
  const std::string& url = type_url->get_ref<const std::string&>();
  const pb::Descriptor* packed = any->file()->pool()->FindMessageTypeByName(
      url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1));
  if (!packed) return;  // protobuf names the unknown type
  if (has_special_form(packed)) {
    if (auto inner = value.find("value"); inner != value.end()) strip(*inner, packed);
    return;
  }
  for (auto it = value.begin(); it != value.end();) {
    if (it.key() != "@type" && !find_field(packed, it.key())) {
      it = value.erase(it);
    } else {
      if (it.key() != "@type") strip_field_value(it.value(), find_field(packed, it.key()));
      ++it;
    }
  }
}

void strip(Json& value, const pb::Descriptor* type) {
  if (!value.is_object() || is_free_form(type)) return;
  if (type->well_known_type() == pb::Descriptor::WELLKNOWNTYPE_ANY) {
    strip_any(value, type);
    return;
  }
  for (auto it = value.begin(); it != value.end();) {
    const pb::FieldDescriptor* field = find_field(type, it.key());
    if (!field) {
      it = value.erase(it);
    } else {
      strip_field_value(it.value(), field);
      ++it;
    }
  }
}

std::variant<Json, JsonError> read(std::string_view text) {
  bool too_deep = false;
  Json::parser_callback_t limit = [&](int level, Json::parse_event_t event, Json&) {
    if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
      if (level >= kMaxDepth) too_deep = true;
    }
    return true;
  };
  try {
    Json value = Json::parse(text.begin(), text.end(), limit);
    if (too_deep) return JsonError{"recursion limit exceeded"};
    return value;
  } catch (const Json::exception& error) {
    return JsonError{error.what()};
  }
}

}  // namespace

std::variant<std::string, JsonError> known_fields_json(const pb::Descriptor* type,
                                                         std::string_view text) {
  auto value = read(text);
  if (auto* error = std::get_if<JsonError>(&value)) return *error;
  Json& json = std::get<Json>(value);
  strip(json, type);
  return json.dump();
}

std::variant<std::vector<std::string>, JsonError> split_json_array(std::string_view text) {
  auto value = read(text);
  if (auto* error = std::get_if<JsonError>(&value)) return *error;
  Json& json = std::get<Json>(value);
  if (!json.is_array()) return JsonError{"invalid type: expected a sequence"};
  std::vector<std::string> elements;
  for (const Json& element : json) elements.push_back(element.dump());
  return elements;
}

}  // namespace quelvar::grpc_exec
