// Base64: the RFC 4648 vectors both ways, and every refusal of each decoder.
#include "support/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace quelvar::support {
namespace {

const struct {
  std::string bytes;
  std::string padded;
  std::string unpadded;
} kVectors[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {std::string("\xFB\xFF\x00", 3), "+/8A", "+/8A"},  // the last two letters of the alphabet
    {std::string("\0", 1), "AA==", "AA"},
};

TEST(Base64, EncodesTheRfcVectors) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(encode_base64(v.bytes), v.padded);
    EXPECT_EQ(encode_base64_unpadded(v.bytes), v.unpadded);
  }
}

TEST(Base64, BothDecodersReadPaddedText) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(decode_base64(v.padded), v.bytes) << v.padded;
    EXPECT_EQ(decode_base64_padding_optional(v.padded), v.bytes) << v.padded;
  }
}

TEST(Base64, PaddingOptionalDecoderReadsMissingOrPartPadding) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {{"Zg", "f"}, {"Zg=", "f"}, {"Zm8", "fo"}, {"Zm9vYg", "foob"}, {"Zm9vYmE", "fooba"}};
  for (const auto& c : cases) {
    EXPECT_EQ(decode_base64_padding_optional(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, Refusals) {
  const struct {
    std::string text;
    bool strict_refuses;
    bool optional_refuses;
  } cases[] = {
      {"Zg", true, false},          // padding missing
      {"Zg=", true, false},         // padding incomplete
      {"Zm8", true, false},
      {"Z", true, true},            // one character cannot hold a byte
      {"Zm9vY", true, true},
      {"=", true, true},
      {"==", true, true},
      {"Zg===", true, true},        // too much padding
      {"Z===", true, true},
      {"Zm9v=", true, true},
      {"Zm8==", true, true},
      {"Zh==", true, true},         // unused bits not zero
      {"Zh", true, true},
      {"Zm9=", true, true},
      {"Zm9", true, true},
      {"Zg==Zg==", true, true},     // padding inside
      {"Zm=v", true, true},
      {"Zm9v ", true, true},        // white space
      {" Zm9v", true, true},
      {"Zm9v\nYmFy", true, true},
      {"Zm9v\r\n", true, true},
      {"Zm-_", true, true},         // the URL-safe alphabet
      {"Zm9*", true, true},
      {std::string("Zm9\0", 4), true, true},
      {"Zm9\xC3\xA9", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_base64(c.text).has_value(), !c.strict_refuses) << "strict: " << c.text;
    EXPECT_EQ(decode_base64_padding_optional(c.text).has_value(), !c.optional_refuses) << "optional: " << c.text;
  }
}

TEST(Base64, EveryByteStringRoundTrips) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t length = 0; length < 300; ++length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    const std::string padded = encode_base64(bytes);
    const std::string unpadded = encode_base64_unpadded(bytes);
    ASSERT_EQ(padded.size() % 4, 0u);
    ASSERT_EQ(padded.substr(0, unpadded.size()), unpadded);
    ASSERT_EQ(decode_base64(padded), bytes);
    ASSERT_EQ(decode_base64_padding_optional(unpadded), bytes);
    ASSERT_EQ(decode_base64_padding_optional(padded), bytes);
    if (padded != unpadded) {
      ASSERT_FALSE(decode_base64(unpadded).has_value());
    }
  }
}

}  // namespace
}  // namespace quelvar::support
