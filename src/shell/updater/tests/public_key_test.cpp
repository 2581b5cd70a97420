// The public-key setting: one table read by the program's parser and by the configuration
// step's check, which must agree on every row.
#include "shell/updater/public_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/updater/compiled_settings.h"
#include "support/base64.h"
#include "test_support/child_process.h"

namespace quelvar::updater {
namespace {

// A key pair made by `minisign -G -W`; only the public half is needed here.
const std::string kComment = "untrusted comment: minisign public key 16477052426B0A73";
// In the tests below, bytes 0 and 1 of the decoded line are the algorithm, bytes 2 to 9 the key id
// and bytes 10 onward the key. The 56 characters hold 42 bytes, which leaves 32 for the key.
const std::string kKeyLine = "RWRzCmtCUnBHFovXf6FoKny2y2Y/tJLznKLFsZnvP7vmZaWuWtKOWQwk";

// One whose key id starts with a zero, which minisign leaves out of the comment.
const std::string kShortComment = "untrusted comment: minisign public key 4517F9858C7C30F";
const std::string kShortKeyLine = "RWQPw8dYmH9RBBeDc5BB8tT0jVSl4/Aab4JTCvFgi4E+xADn1dBB73lL";

// Swapping two bytes for two keeps the line's length, so a row built with this can fail only on
// its algorithm. The argument must be two bytes long for that to hold.
std::string with_algorithm(const std::string& algorithm) {
  std::string bytes = *support::decode_base64(kKeyLine);
  bytes.replace(0, 2, algorithm);
  return support::encode_base64(bytes);
}

struct Case {
  std::string name;
  std::string setting;
  std::string expected;  // the key id, or "(none)"
};

// Each refused row departs from the accepted file in one way, so a parser that grows more lenient
// fails on a row that names the reason. The settings are rebuilt on each call, which gives both
// tests the same rows.
std::vector<Case> cases() {
  const std::string file = kComment + "\n" + kKeyLine + "\n";
  std::string lower_comment = kComment;
  // The key id is the last sixteen characters of the comment, so counting back from the end leaves
  // the words before it alone.
  lower_comment.replace(lower_comment.size() - 16, 16, "16477052426b0a73");
  std::string other_id = kComment;
  // The comment now ends in 74 while the key line still holds the id ending in 73. The row passes
  // only if the two ids are compared.
  other_id.back() = '4';
  std::string wrapped = support::encode_base64(file);
  // The file is 55 + 1 + 56 + 1 = 113 bytes, which makes 152 Base64 characters, so a break at 76
  // gives two equal lines. As 113 leaves a remainder of 2 when divided by 3, the text also ends in
  // one padding character, which the unpadded row lacks.
  wrapped.insert(76, "\n");
  return {
      {"the file in Base64", support::encode_base64(file), "16477052426B0A73"},
      {"the compiled default", std::string(kDefaultPublicKey), "B5F3FA7FA9F5FD44"},
      {"no final line end", support::encode_base64(kComment + "\n" + kKeyLine), "(none)"},
      {"CRLF line ends", support::encode_base64(kComment + "\r\n" + kKeyLine + "\r\n"), "(none)"},
      {"the file itself", file, "(none)"},
      {"the key line alone", kKeyLine, "(none)"},
      {"Base64 wrapped over two lines", wrapped, "(none)"},
      {"Base64 without padding", support::encode_base64_unpadded(file), "(none)"},
      {"lower-case key id", support::encode_base64(lower_comment + "\n" + kKeyLine + "\n"),
       "(none)"},
      {"comment naming another key id", support::encode_base64(other_id + "\n" + kKeyLine + "\n"),
       "(none)"},
      {"other comment text",
       support::encode_base64("untrusted comment: minisign public kez 16477052426B0A73\n" +
                              kKeyLine + "\n"),
       "(none)"},
      {"signature algorithm in the key line",
       support::encode_base64(kComment + "\n" + with_algorithm("ED") + "\n"), "(none)"},
      {"empty", "", "(none)"},
      {"key id without its leading zero, as minisign writes it",
       support::encode_base64(kShortComment + "\n" + kShortKeyLine + "\n"), "04517F9858C7C30F"},
      {"key id with its leading zero",
       support::encode_base64("untrusted comment: minisign public key 04517F9858C7C30F\n" +
                              kShortKeyLine + "\n"),
       "04517F9858C7C30F"},
      {"key id with one zero too many",
       support::encode_base64("untrusted comment: minisign public key 004517F9858C7C30F\n" +
                              kShortKeyLine + "\n"),
       "(none)"},
  };
}

TEST(PublicKey, ParsesOnlyTheMinisignLayout) {
  for (const auto& row : cases()) {
    const auto key = parse_public_key(row.setting);
    // A refused setting is turned into "(none)", so one comparison covers both outcomes.
    EXPECT_EQ(key ? key_id_hex(key->key_id) : "(none)", row.expected) << row.name;
  }
}

TEST(PublicKey, HoldsTheKeyLinesBytes) {
  const auto key = parse_public_key(support::encode_base64(kComment + "\n" + kKeyLine + "\n"));
  // The lines below dereference the key, so a refusal has to end the test here.
  ASSERT_TRUE(key);
  const std::string bytes = *support::decode_base64(kKeyLine);
  EXPECT_EQ(std::string(key->key_id.begin(), key->key_id.end()), bytes.substr(2, 8));
  EXPECT_EQ(std::string(key->key.begin(), key->key.end()), bytes.substr(10));
}

TEST(PublicKey, TheConfigurationCheckAgreesWithTheParser) {
  const char* source = std::getenv("QUELVAR_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string script =
      std::string(source) + "/src/shell/updater/tests/check_public_key.cmake";
  for (const auto& row : cases()) {
    const auto run =
        test_support::run_command({QUELVAR_CMAKE_COMMAND, "-DKEY=" + row.setting, "-P", script});
    if (row.expected == "(none)") {
      EXPECT_NE(run.status, 0) << row.name;
      // A non-zero status alone could also come from a script that was not found, so the message
      // has to show that the key was the reason.
      EXPECT_NE(run.output.find("QUELVAR_UPDATER_PUBKEY is not a minisign public key"),
                std::string::npos)
          << row.name << ": " << run.output;
    } else {
      EXPECT_EQ(run.status, 0) << row.name << ": " << run.output;
    }
  }
}

}  // namespace
}  // namespace quelvar::updater
