// Signature files: which texts are read and what they hold. Verification runs against real
// minisign signatures in updater_test.cpp.
#include "shell/updater/signature.h"

#include <gtest/gtest.h>

#include <string>

#include "support/base64.h"

namespace quelvar::updater {
namespace {

// `minisign -S` and `minisign -S -l` of the same file with the key 16477052426B0A73.
const std::string kUntrusted = "untrusted comment: signature from minisign secret key";
// The adjacent literals join into one line of 100 characters, which holds 74 bytes: two for the
// algorithm, eight for the key id and 64 for the signature.
const std::string kPrehashedLine =
    "RURzCmtCUnBHFgLNRMfx+KMRR/"
    "e6EVQVha23CShoeIGijJ+AuheRBjV+Eahy4I4f+vnxdlVg3JkB8bbJj63XnaJJKJY6aXm"
    "Sjgo=";
const std::string kPrehashedTrusted = "trusted comment: timestamp:1798682129\tfile:f\thashed";
// The global signature has no header in front of it: 88 characters hold just the 64 signature
// bytes.
const std::string kPrehashedGlobal =
    "Mbv3Y99jH1c5j42xDLwg3H3t5bfMgdAR/cXW63kxQgE9lYY8UTp/gZ2vN8cxR7q+kICDLIvvdOhsGackRt1lAw==";
const std::string kLegacyLine =
    "RWRzCmtCUnBHFt5PD8kR7nwJjkrLBjHEUhHyXlud8r6CBRKSCc+zETDo4xOEp/"
    "iPmCW16vP76Iw5fJQpcmxv9KiSSx0QfsY"
    "0yww=";
const std::string kLegacyTrusted = "trusted comment: timestamp:1798682129\tfile:f";
const std::string kLegacyGlobal =
    "S+0/GdpJ8Nj70S5ed1EnROUITtr5Zo/TXbQrIqRw0C/tZ6x8Vgb6G47udcqd7ctjb7eY7AN5HgAUYohUBpIjDw==";

// The same line end closes all four lines, the last one included. Rows that need a different
// ending cut or extend the returned text.
std::string file(const std::string& line, const std::string& trusted, const std::string& global,
                 const std::string& end = "\n") {
  return kUntrusted + end + line + end + trusted + end + global + end;
}

// The replacement has to be two bytes long, so that the key id and signature behind it stay where
// they are and only the algorithm is wrong.
std::string with_algorithm(const std::string& line, const std::string& algorithm) {
  std::string bytes = *support::decode_base64(line);
  bytes.replace(0, 2, algorithm);
  return support::encode_base64(bytes);
}

// "{algorithm} {key id} {trusted comment}", or "(none)".
std::string summary(const std::string& text) {
  // The whole parse result becomes one text, so a row can check the algorithm, key id and trusted
  // comment with a single comparison.
  const auto parsed = parse_signature_file(text);
  if (!parsed) return "(none)";
  return std::string(parsed->algorithm == SignatureAlgorithm::prehashed ? "ED" : "Ed") + " " +
         key_id_hex(parsed->key_id) + " " + parsed->trusted_comment;
}

TEST(SignatureFile, ReadsBothAlgorithmsAndRefusesAnythingElse) {
  const std::string prehashed = file(kPrehashedLine, kPrehashedTrusted, kPrehashedGlobal);
  const std::string comment = "timestamp:1798682129\tfile:f\thashed";
  // Accepted variations are CRLF line ends, a missing last line end and one extra line end. After
  // "trusted comment:" one space is the separator and the rest is kept, so two spaces there leave
  // one at the front of the result. Cutting the signature line to 96 characters leaves 72 of its
  // 74 bytes, cutting the global one to 84 leaves 63 of 64, and "AAAA" puts text behind the
  // padding.
  const std::pair<std::string, std::string> cases[] = {
      {prehashed, "ED 16477052426B0A73 " + comment},
      {file(kLegacyLine, kLegacyTrusted, kLegacyGlobal),
       "Ed 16477052426B0A73 timestamp:1798682129\tfile:f"},
      {file(kPrehashedLine, kPrehashedTrusted, kPrehashedGlobal, "\r\n"),
       "ED 16477052426B0A73 " + comment},
      {prehashed.substr(0, prehashed.size() - 1), "ED 16477052426B0A73 " + comment},
      {prehashed + "\n", "ED 16477052426B0A73 " + comment},
      {file(kPrehashedLine, "trusted comment: ", kPrehashedGlobal), "ED 16477052426B0A73 "},
      {file(kPrehashedLine, "trusted comment:  two  spaces ", kPrehashedGlobal),
       "ED 16477052426B0A73  two  spaces "},
      {"", "(none)"},
      {"not a signature", "(none)"},
      {prehashed + "more\n", "(none)"},
      {kUntrusted + "\n" + kPrehashedLine + "\n" + kPrehashedTrusted + "\n", "(none)"},
      {file(kPrehashedLine, kPrehashedTrusted, kPrehashedGlobal).substr(1), "(none)"},
      {file(kPrehashedLine, "trusted: x", kPrehashedGlobal), "(none)"},
      {file(with_algorithm(kPrehashedLine, "EE"), kPrehashedTrusted, kPrehashedGlobal), "(none)"},
      {file(with_algorithm(kPrehashedLine, "ed"), kPrehashedTrusted, kPrehashedGlobal), "(none)"},
      {file(kPrehashedLine.substr(0, 96), kPrehashedTrusted, kPrehashedGlobal), "(none)"},
      {file(kPrehashedLine + "AAAA", kPrehashedTrusted, kPrehashedGlobal), "(none)"},
      {file(kPrehashedLine, kPrehashedTrusted, kPrehashedGlobal.substr(0, 84)), "(none)"},
      {file(kPrehashedLine, kPrehashedTrusted, "*" + kPrehashedGlobal.substr(1)), "(none)"},
      {file(kPrehashedLine, kPrehashedTrusted, ""), "(none)"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(summary(text), expected) << text;
  }
}

TEST(SignatureFile, HoldsTheSignatureBytes) {
  const auto parsed = parse_signature_file(file(kLegacyLine, kLegacyTrusted, kLegacyGlobal));
  ASSERT_TRUE(parsed);
  const std::string line = *support::decode_base64(kLegacyLine);
  // The first ten bytes of the line are the algorithm and the key id, so the signature starts at
  // byte 10.
  EXPECT_EQ(std::string(parsed->signature.begin(), parsed->signature.end()), line.substr(10));
  EXPECT_EQ(std::string(parsed->global_signature.begin(), parsed->global_signature.end()),
            *support::decode_base64(kLegacyGlobal));
}

}  // namespace
}  // namespace quelvar::updater
