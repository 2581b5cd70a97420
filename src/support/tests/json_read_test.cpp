// The reading path over a small record that holds every kind of field, in the IPC and body
// forms: syntax messages with their positions, integers, found texts, array form, nesting.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/json_write.h"
#include "support/json_read.h"

namespace quelvar::support {
namespace {

struct Sample {
  std::string name;
  bool flag = false;
  std::uint64_t count = 0;
  std::size_t size = 0;
  std::vector<std::string> tags;
};

const Shape<Sample>& sample_shape() {
  static const Shape<Sample> shape{"Sample",
                                   {text_field("name", &Sample::name, Presence::required),
                                    boolean_field("flag", &Sample::flag),
                                    uint64_field("count", &Sample::count),
                                    size_field("size", &Sample::size),
                                    texts_field("tags", &Sample::tags)}};
  return shape;
}

std::string render(const Sample& s) {
  std::string out = "name=" + s.name + " flag=" + (s.flag ? "1" : "0") +
                    " count=" + std::to_string(s.count) + " size=" + std::to_string(s.size) + " tags=[";
  for (std::size_t i = 0; i < s.tags.size(); ++i) out += (i ? "," : "") + s.tags[i];
  return out + "]";
}

enum class Form { ipc, body };

struct Row {
  Form form;
  std::string input;
  std::string expected;  // the record rendered, or the exact message
};

std::string outcome(Form form, const std::string& input) {
  const Result<Sample> result = form == Form::ipc
                                    ? record_from_ipc(nlohmann::json::parse(input), sample_shape())
                                    : record_from_body(input, sample_shape());
  return result ? render(*result) : result.message();
}

void check(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    EXPECT_EQ(outcome(row.form, row.input), row.expected)
        << (row.form == Form::ipc ? "ipc: " : "body: ") << row.input;
  }
}

constexpr Form ipc = Form::ipc;
constexpr Form body = Form::body;

TEST(JsonRead, SyntaxMessagesWithPositions) {
  check({
      {body, "", "EOF while parsing a value at line 1 column 0"},
      {body, "   ", "EOF while parsing a value at line 1 column 3"},
      {body, " \t\r\n{ \"name\" : \"a\" , \"tags\" : [ \"x\" , \"y\" ] }\n ",
       "name=a flag=0 count=0 size=0 tags=[x,y]"},
      {body, R"({"name":"a"} x)", "trailing characters at line 1 column 14"},
      {body, "{\"name\":\"a\"}\n\n  x", "trailing characters at line 3 column 3"},
      {body, R"({"name":"a"}{})", "trailing characters at line 1 column 13"},
      {body, R"({"name":"a")", "EOF while parsing an object at line 1 column 11"},
      {body, R"({"name":"a)", "EOF while parsing a string at line 1 column 10"},
      {body, R"({"name")", "EOF while parsing an object at line 1 column 7"},
      {body, R"({"name" "a"})", "expected `:` at line 1 column 9"},
      {body, R"({"name":"a" "x":1})", "expected `,` or `}` at line 1 column 13"},
      {body, R"({"name":"a",})", "trailing comma at line 1 column 13"},
      {body, R"({"name":"a",)", "EOF while parsing a value at line 1 column 12"},
      {body, R"({name:"a"})", "key must be a string at line 1 column 2"},
      {body, R"({"name":"a",5:1})", "key must be a string at line 1 column 13"},
      {body, R"({"name":"a","x":[1 2]})", "expected `,` or `]` at line 1 column 20"},
      {body, R"({"name":"a","x":[1,]})", "trailing comma at line 1 column 20"},
      {body, R"({"name":"a","x":[1)", "EOF while parsing a list at line 1 column 18"},
      {body, R"({"name":"a","x":[1,)", "EOF while parsing a value at line 1 column 19"},
      {body, R"({"name":"a","x":})", "expected value at line 1 column 17"},
      {body, R"({"name":"a","x":,})", "expected value at line 1 column 17"},
      {body, R"({"name":"a","x":tru})", "expected value at line 1 column 20"},
      {body, R"({"name":"a","x":nul)", "EOF while parsing a value at line 1 column 19"},
      {body, R"({"name":"a","x":{"y":[1,{"z":tru}]}})", "expected value at line 1 column 33"},
      {body, R"({"name":"a","x":{"y" 1}})", "expected `:` at line 1 column 22"},
      {body, "[", "EOF while parsing a list at line 1 column 1"},
      {body, "{", "EOF while parsing an object at line 1 column 1"},
      {body, "\"", "EOF while parsing a string at line 1 column 1"},
      {body, "}", "expected value at line 1 column 1"},
  });
}

TEST(JsonRead, StringsAndNumbersInTheBody) {
  check({
      {body, R"({"name":"\q"})", "invalid escape at line 1 column 11"},
      {body, R"({"name":"\u12G4"})", "invalid escape at line 1 column 14"},
      {body, R"({"name":"\u12)", "EOF while parsing a string at line 1 column 13"},
      {body, R"({"name":"\uDC00"})", "invalid unicode code point at line 1 column 15"},
      {body, R"({"name":"\uD800x"})", "invalid unicode code point at line 1 column 16"},
      {body, R"({"name":"\uD800\u0041"})", "invalid unicode code point at line 1 column 21"},
      {body, "{\"name\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string "
                                    "at line 1 column 11"},
      {body, "{\"name\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string "
                                    "at line 2 column 0"},
      {body, "{\"name\":\"\xFF\"}", "invalid unicode code point at line 1 column 10"},
      {body, "{\"name\":\"ab\xC3\"}", "invalid unicode code point at line 1 column 12"},
      {body, "{\"name\":\"a\",\"x\":\"\xED\xA0\x80\"}", "invalid unicode code point at line 1 column 18"},
      {body, R"({"name":"a","x":01})", "invalid number at line 1 column 18"},
      {body, R"({"name":"a","x":-})", "invalid number at line 1 column 18"},
      {body, R"({"name":"a","x":-)", "EOF while parsing a value at line 1 column 17"},
      {body, R"({"name":"a","x":1.})", "invalid number at line 1 column 19"},
      {body, R"({"name":"a","x":1e})", "invalid number at line 1 column 19"},
      {body, R"({"name":"a","x":1e+})", "invalid number at line 1 column 20"},
      {body, R"({"name":"a","x":.5})", "expected value at line 1 column 17"},
      {body, R"({"name":"a","x":1e400})", "invalid number at line 1 column 21"},
      {body, R"({"name":"a","x":-0.1e-400,"y":0.0000e99999})", "name=a flag=0 count=0 size=0 tags=[]"},
      {body, R"({"name":"a","x":123456789012345678901234567890})", "name=a flag=0 count=0 size=0 tags=[]"},
  });
}

TEST(JsonRead, EscapesAreDecoded) {
  const auto result = record_from_body(
      R"({"name":"\"\\\/\b\f\n\r\t\u0000\u00e9\u20AC\ud83d\ude00é"})", sample_shape());
  ASSERT_TRUE(result) << result.message();
  EXPECT_EQ(result->name, std::string("\"\\/\b\f\n\r\t\0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9", 20));
  // Keys are compared after decoding.
  const auto escaped_key = record_from_body(R"({"n\u0061me":"x"})", sample_shape());
  ASSERT_TRUE(escaped_key) << escaped_key.message();
  EXPECT_EQ(escaped_key->name, "x");
}

TEST(JsonRead, IntegersForBothIntegerTypes) {
  check({
      {ipc, R"({"name":"a","count":0,"size":0})", "name=a flag=0 count=0 size=0 tags=[]"},
      {body, R"({"name":"a","count":0,"size":0})", "name=a flag=0 count=0 size=0 tags=[]"},
      {ipc, R"({"name":"a","count":18446744073709551615,"size":18446744073709551615})",
       "name=a flag=0 count=18446744073709551615 size=18446744073709551615 tags=[]"},
      {body, R"({"name":"a","count":18446744073709551615,"size":18446744073709551615})",
       "name=a flag=0 count=18446744073709551615 size=18446744073709551615 tags=[]"},
      {ipc, R"({"name":"a","count":-0,"size":-0})", "name=a flag=0 count=0 size=0 tags=[]"},
      {body, R"({"name":"a","count":-0,"size":-0})", "name=a flag=0 count=0 size=0 tags=[]"},

      {ipc, R"({"name":"a","count":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected uint64_t"},
      {body, R"({"name":"a","count":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected uint64_t at line 1 column 40"},
      {ipc, R"({"name":"a","size":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected size_t"},
      {body, R"({"name":"a","size":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected size_t at line 1 column 39"},

      {ipc, R"({"name":"a","count":-1})", "invalid value: integer `-1`, expected uint64_t"},
      {body, R"({"name":"a","count":-1})", "invalid value: integer `-1`, expected uint64_t at line 1 column 22"},
      {ipc, R"({"name":"a","size":-1})", "invalid value: integer `-1`, expected size_t"},
      {body, R"({"name":"a","size":-1})", "invalid value: integer `-1`, expected size_t at line 1 column 21"},
      {ipc, R"({"name":"a","count":-9223372036854775808})",
       "invalid value: integer `-9223372036854775808`, expected uint64_t"},
      {body, R"({"name":"a","count":-9223372036854775808})",
       "invalid value: integer `-9223372036854775808`, expected uint64_t at line 1 column 40"},
      {ipc, R"({"name":"a","count":-9223372036854775809})",
       "invalid type: floating point `-9223372036854776000.0`, expected uint64_t"},
      {body, R"({"name":"a","count":-9223372036854775809})",
       "invalid type: floating point `-9223372036854776000.0`, expected uint64_t at line 1 column 40"},

      {ipc, R"({"name":"a","count":1.0})", "invalid type: floating point `1.0`, expected uint64_t"},
      {body, R"({"name":"a","count":1.0})", "invalid type: floating point `1.0`, expected uint64_t at line 1 column 23"},
      {ipc, R"({"name":"a","size":1.0})", "invalid type: floating point `1.0`, expected size_t"},
      {body, R"({"name":"a","size":1.0})", "invalid type: floating point `1.0`, expected size_t at line 1 column 22"},
      {ipc, R"({"name":"a","count":1e3})", "invalid type: floating point `1000.0`, expected uint64_t"},
      {body, R"({"name":"a","count":1e3})", "invalid type: floating point `1000.0`, expected uint64_t at line 1 column 23"},
      {ipc, R"({"name":"a","size":1e3})", "invalid type: floating point `1000.0`, expected size_t"},
      {body, R"({"name":"a","size":1e3})", "invalid type: floating point `1000.0`, expected size_t at line 1 column 22"},
      {body, R"({"name":"a","count":-0.0})", "invalid type: floating point `-0.0`, expected uint64_t at line 1 column 24"},
      {body, R"({"name":"a","count":null})", "invalid type: null, expected uint64_t at line 1 column 24"},
      {body, R"({"name":"a","count":"1"})", "invalid type: string \"1\", expected uint64_t at line 1 column 23"},
  });
}

TEST(JsonRead, FoundTexts) {
  check({
      {ipc, R"({"name":null})", "invalid type: null, expected a string"},
      {ipc, R"({"name":true})", "invalid type: boolean `true`, expected a string"},
      {ipc, R"({"name":false})", "invalid type: boolean `false`, expected a string"},
      {ipc, R"({"name":-5})", "invalid type: integer `-5`, expected a string"},
      {ipc, R"({"name":7})", "invalid type: integer `7`, expected a string"},
      {ipc, R"({"name":1.5})", "invalid type: floating point `1.5`, expected a string"},
      {ipc, R"({"name":1e-7})", "invalid type: floating point `0.0000001`, expected a string"},
      {ipc, R"({"name":[1]})", "invalid type: sequence, expected a string"},
      {ipc, R"({"name":{}})", "invalid type: map, expected a string"},
      {ipc, R"({"name":"a","flag":"a\"b\n"})", R"(invalid type: string "a\"b\n", expected a boolean)"},
      {ipc, R"({"name":"a","flag":1})", "invalid type: integer `1`, expected a boolean"},
      {ipc, R"({"name":"a","tags":{}})", "invalid type: map, expected a sequence"},
      {ipc, R"({"name":"a","tags":["x",2]})", "invalid type: integer `2`, expected a string"},
      // Arrays and objects found in the body are placed at their last byte.
      {body, R"({"name":[1,[2]]})", "invalid type: sequence, expected a string at line 1 column 15"},
      {body, R"({"name":{"a":1}})", "invalid type: map, expected a string at line 1 column 15"},
      {body, R"({"name":{"a" 1}})", "expected `:` at line 1 column 14"},
      {body, R"({"name":"a","flag":"t"})", "invalid type: string \"t\", expected a boolean at line 1 column 22"},
      {body, R"({"name":"a","tags":"x"})", "invalid type: string \"x\", expected a sequence at line 1 column 22"},
      {body, R"({"name":"a","tags":["x",2]})", "invalid type: integer `2`, expected a string at line 1 column 25"},
      {ipc, "null", "invalid type: null, expected struct Sample"},
      {body, "null", "invalid type: null, expected struct Sample at line 1 column 4"},
      {body, "\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
      {ipc, "12", "invalid type: integer `12`, expected struct Sample"},
  });
}

TEST(JsonRead, ObjectsAndArrays) {
  check({
      {ipc, R"({"tags":["x"],"Name":"a"})", "missing field `name`"},
      {body, R"({"tags":["x"],"Name":"a"})", "missing field `name` at line 1 column 25"},
      {body, "{\"tags\":[]\n}", "missing field `name` at line 2 column 1"},
      // Unknown keys are skipped whatever they hold.
      {body, R"({"x":{"name":1,"y":[null,{"z":[]}]},"name":"a","z":-1.5e3})",
       "name=a flag=0 count=0 size=0 tags=[]"},
      {ipc, R"({"x":{"name":1},"name":"a","z":-1.5e3})", "name=a flag=0 count=0 size=0 tags=[]"},
      // The IPC form has already kept the last of two keys; the body refuses the second.
      {ipc, R"({"name":"a","name":"b"})", "name=b flag=0 count=0 size=0 tags=[]"},
      {body, R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
      {body, R"({"name":"a","name" 5})", "duplicate field `name` at line 1 column 18"},
      // Keys in the IPC form come in ascending order, in the body in text order.
      {ipc, R"({"name":5,"count":"x"})", "invalid type: string \"x\", expected uint64_t"},
      {body, R"({"name":5,"count":"x"})", "invalid type: integer `5`, expected a string at line 1 column 9"},

      {ipc, R"(["a",true,5,6,["t"]])", "name=a flag=1 count=5 size=6 tags=[t]"},
      {body, R"(["a",true,5,6,["t"]])", "name=a flag=1 count=5 size=6 tags=[t]"},
      {body, R"(["a"])", "name=a flag=0 count=0 size=0 tags=[]"},
      {ipc, "[]", "invalid length 0, expected struct Sample with 5 elements"},
      {body, " [ ] ", "invalid length 0, expected struct Sample with 5 elements at line 1 column 4"},
      {ipc, R"(["a",true,5,6,[],7])", "invalid length 6, expected fewer elements in array"},
      {body, R"(["a",true,5,6,[],7])", "trailing characters at line 1 column 18"},
      {body, R"(["a",true,5,6,[],])", "trailing comma at line 1 column 18"},
      {body, R"(["a",true,5,6,[] , ])", "trailing comma at line 1 column 20"},
      {body, R"(["a",true,5,6,[]})", "expected `,` or `]` at line 1 column 17"},
      {ipc, R"([1])", "invalid type: integer `1`, expected a string"},
  });
}

TEST(JsonRead, NestingIsLimitedTo127Levels) {
  const std::string prefix = R"({"name":"a","x":)";
  const auto nested = [&](int levels) {  // levels below the record's own object
    return prefix + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  check({
      {body, nested(126), "name=a flag=0 count=0 size=0 tags=[]"},
      {body, nested(127), "recursion limit exceeded at line 1 column " + std::to_string(prefix.size() + 127)},
      {body, prefix + std::string(100000, '['), "recursion limit exceeded at line 1 column 143"},
      {body, std::string(127, '['), "EOF while parsing a list at line 1 column 127"},
      {body, std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
      {body, std::string(128, '{'), "key must be a string at line 1 column 2"},
  });
  // A wrong-typed value is passed over to its end under the same limit.
  const std::string deep = R"({"name":)" + std::string(126, '[') + std::string(126, ']') + "}";
  EXPECT_EQ(outcome(body, deep), "invalid type: sequence, expected a string at line 1 column 260");
  const std::string deeper = R"({"name":)" + std::string(127, '[');
  EXPECT_EQ(outcome(body, deeper), "recursion limit exceeded at line 1 column 135");
}

TEST(JsonRead, SingleValues) {
  EXPECT_EQ(*value_from_ipc<std::string>(nlohmann::json("abc"), read_text), "abc");
  EXPECT_EQ(value_from_ipc<std::string>(nlohmann::json(5), read_text).message(),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(*value_from_body<std::vector<std::string>>(R"(["a","b"])", read_texts),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(value_from_body<bool>("true false", read_boolean).message(),
            "trailing characters at line 1 column 6");
}

TEST(FormatDouble, PlainDigitsThatReadBack) {
  const std::pair<double, std::string> cases[] = {
      {0.0, "0.0"},        {-0.0, "-0.0"},
      {12.0, "12.0"},      {1503.7, "1503.7"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e3, "1000.0"},     {18446744073709551616.0, "18446744073709552000.0"},
      {1e-7, "0.0000001"}, {-2.5e-3, "-0.0025"},
      {1e21, "1000000000000000000000.0"},
      {5e-324, "0." + std::string(323, '0') + "5"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(format_double(value), expected) << expected;
}

}  // namespace
}  // namespace quelvar::support
