// The JSON writer: string escaping, the double format, key orders of both value types, and that
// whatever goes in comes out as JSON that reads back to the same value.
#include "support/json_write.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/utf8.h"

namespace quelvar::support {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string string_text(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(JsonWriteString, EscapesOnlyWhatJsonRequires) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", R"("")"},
      {"plain / text", R"("plain / text")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
      {" \x7f", "\" \x7f\""},                                        // DEL stays raw
      {"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\""},  // é, U+2028, emoji
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},                        // a stray byte
      {"\xE2\x82", "\"\xEF\xBF\xBD\""},                              // one truncated sequence, one U+FFFD
      {"\xE2\x82" "x", "\"\xEF\xBF\xBDx\""},
      {"\xF0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong: three subparts
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(string_text(c.input), c.expected) << "input: " << json(to_valid_utf8(c.input)).dump();
  }
}

TEST(JsonWriteString, SpecialBytesAtEveryPlaceOfALongRun) {
  // Long plain runs are scanned several bytes at a time; a special byte anywhere must be seen.
  const struct {
    std::string special;
    std::string written;
  } specials[] = {{"\"", "\\\""}, {"\\", "\\\\"}, {std::string(1, '\0'), "\\u0000"}, {"\x1f", "\\u001f"},
                  {"\n", "\\n"},   {"\x7f", "\x7f"},     {" ", " "},                              {"\xC3\xA9", "\xC3\xA9"},
                  {"\x80", "\xEF\xBF\xBD"}};
  for (const auto& s : specials) {
    for (std::size_t at = 0; at <= 24; ++at) {
      const std::string before(at, 'a'), after(24 - at, 'Z');
      EXPECT_EQ(string_text(before + s.special + after), "\"" + before + s.written + after + "\"")
          << "at " << at << ": " << s.written;
    }
  }
}

TEST(JsonWriteString, HeaderValueWithQuoteLineFeedDelAccentAndStrayByte) {
  EXPECT_EQ(write_json(json("say \"hi\"\n\x7f\xC3\xA9\xFF")), "\"say \\\"hi\\\"\\n\x7f\xC3\xA9\xEF\xBF\xBD\"");
}

TEST(JsonWriteDouble, ShortestDigitsInPlainDecimal) {
  const struct {
    double input;
    std::string expected;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {12.0, "12.0"},
      {1503.7, "1503.7"},
      {0.1 + 0.2, "0.30000000000000004"},
      {100.0, "100.0"},
      {-2.5, "-2.5"},
      {0.5, "0.5"},
      {123456.789, "123456.789"},
      {1e-7, "0.0000001"},
      {1.5e-5, "0.000015"},
      {18446744073709551616.0, "18446744073709552000.0"},  // 2^64
      {1e21, "1000000000000000000000.0"},
      {1e300, "1" + std::string(300, '0') + ".0"},
      {std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0') + ".0"},
      {std::numeric_limits<double>::denorm_min(), "0." + std::string(323, '0') + "5"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.input), c.expected) << "for " << c.input;
  }
}

TEST(JsonWriteDouble, ReadsBackAsTheSameDouble) {
  std::mt19937_64 random(20261231);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = write_json(json(value));
    const json back = json::parse(text);
    ASSERT_TRUE(back.is_number_float()) << text;
    ASSERT_EQ(back.get<double>(), value) << text;
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    ASSERT_NE(text.find('.'), std::string::npos) << text;
  }
}

TEST(JsonWriteValue, ScalarsAndContainers) {
  const struct {
    json input;
    std::string expected;
  } cases[] = {
      {nullptr, "null"},
      {true, "true"},
      {false, "false"},
      {std::int64_t{-1}, "-1"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {std::uint64_t{0}, "0"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {json::object(), "{}"},
      {json::array(), "[]"},
      {json::array({1, json::array(), json::object(), "x"}), R"([1,[],{},"x"])"},
      {json::parse(R"({"a":{"b":[1.5,{"c":null}]}})"), R"({"a":{"b":[1.5,{"c":null}]}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_json(c.input), c.expected);
  }
}

TEST(JsonWriteValue, OrderedKeepsInsertionOrderAndPlainSortsByBytes) {
  ordered_json ordered;
  ordered["statusCode"] = 200;
  ordered["status"] = "200 OK";
  ordered["Zeta"] = 1;
  ordered["\xC3\xA9"] = 2;
  json sorted;
  sorted["statusCode"] = 200;
  sorted["status"] = "200 OK";
  sorted["Zeta"] = 1;
  sorted["\xC3\xA9"] = 2;
  EXPECT_EQ(write_json(ordered), "{\"statusCode\":200,\"status\":\"200 OK\",\"Zeta\":1,\"\xC3\xA9\":2}");
  EXPECT_EQ(write_json(sorted), "{\"Zeta\":1,\"status\":\"200 OK\",\"statusCode\":200,\"\xC3\xA9\":2}");
}

TEST(JsonWriteValue, KeysAreEscapedLikeStrings) {
  json value;
  value["a\"\n\xFF"] = "v";
  EXPECT_EQ(write_json(value), "{\"a\\\"\\n\xEF\xBF\xBD\":\"v\"}");
}

TEST(JsonWriteValue, AppendsAfterExistingText) {
  std::string out = "prefix:";
  append_json(out, ordered_json::array({1, 2}));
  EXPECT_EQ(out, "prefix:[1,2]");
}

TEST(JsonWriteValue, DeepNestingNeitherCrashesNorLosesLevels) {
  constexpr int kDepth = 200000;
  json value = json::array();
  for (int i = 0; i < kDepth; ++i) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  const std::string text = write_json(value);
  EXPECT_EQ(text, std::string(kDepth + 1, '[') + std::string(kDepth + 1, ']'));
}

TEST(JsonWriteValue, AnyBytesComeOutAsJsonThatReadsBackRepaired) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 5000; ++i) {
    std::string bytes(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    json value = json::object();
    value[bytes] = bytes;
    const std::string text = write_json(value);
    ASSERT_TRUE(is_valid_utf8(text));
    const json back = json::parse(text);
    const std::string repaired = to_valid_utf8(bytes);
    ASSERT_EQ(back.at(repaired).get<std::string>(), repaired);
  }
}

}  // namespace
}  // namespace quelvar::support
