// The random source through its system-call seam, the fatal stop when it fails, hexadecimal
// texts, approval codes and SHA-256 digests.
#include "web_agent/mod/random.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "fixture.h"

namespace quelvar::web_agent {
namespace {

// The code is the last four decimal digits, padded with zeros: 123456 gives "3456" and 10000 gives
// "0000", the same as 0. Codes can therefore repeat and cannot serve as identifiers.
TEST(ApprovalCode, TakesTheValueModuloTenThousandWithLeadingZeros) {
  struct Row {
    std::uint32_t value;
    const char* code;
  } rows[] = {{0, "0000"},     {42, "0042"},          {9999, "9999"},
              {10000, "0000"}, {4294967295u, "7295"}, {123456, "3456"}};
  for (const auto& row : rows) EXPECT_EQ(approval_code(row.value), row.code) << row.value;
}

TEST(ApprovalCode, ReadsFourBytesInMachineOrder) {
  auto world = std::make_shared<testing::FakeWorld>();
  auto random = testing::fake_environment(world).random;
  world->queue_u32(42);
  EXPECT_EQ(random_approval_code(random), "0042");
  // Four equal bytes read the same in either byte order, so the expected code holds on any
  // machine.
  world->queue({0xff, 0xff, 0xff, 0xff});
  EXPECT_EQ(random_approval_code(random), "7295");
}

TEST(RandomHex, WritesTwoLowercaseDigitsPerByteInByteOrder) {
  auto world = std::make_shared<testing::FakeWorld>();
  auto random = testing::fake_environment(world).random;
  // 0x00 and 0x0f show that a leading zero digit is kept, so the text has exactly two digits per
  // byte.
  world->queue({0x00, 0xab, 0x0f, 0xf0, 0x9c});
  EXPECT_EQ(random_hex(5, random), "00ab0ff09c");
  EXPECT_EQ(random_hex(0, random), "");
}

TEST(RandomHex, RealSourceGivesDistinctLowercaseTexts) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    // No source is passed, so this draws from the real one. Sixteen bytes give 32 digits, and
    // eight such texts repeating by chance is practically impossible.
    auto text = random_hex(16);
    ASSERT_EQ(text.size(), 32u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 8u);
}

// Stored token digests are taken over the token's text as well. Decoding the digits first would
// leave saved pairings without a match.
TEST(Sha256Hex, DigestsTheTextBytes) {
  struct Row {
    const char* text;
    const char* digest;
  } rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // the digest of the 64-character text, not of the 32 bytes it spells
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "60e05bd1b195af2f94112fa7197a5c88289058840ce7c6df9693756bc6250f55"},
  };
  for (const auto& row : rows) EXPECT_EQ(sha256_hex(row.text), row.digest) << row.text;
}

TEST(OsRandom, RetriesInterruptedAndShortReads) {
  int calls = 0;
  std::vector<unsigned char> out(6);
  // The first call is interrupted and must be repeated. The second is asked for 6 bytes and gives
  // 4, and the third is asked for the remaining 2.
  fill_os_random(out, [&](void* buffer, std::size_t length) -> ssize_t {
    ++calls;
    if (calls == 1) {
      errno = EINTR;
      return -1;
    }
    std::size_t n = std::min<std::size_t>(length, 4);  // a short read, then the rest
    // Each call writes its own value, 0x42 and then 0x43, so the result shows which call filled
    // which bytes and that the second part starts at offset 4.
    std::memset(buffer, 0x40 + calls, n);
    return static_cast<ssize_t>(n);
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(out, (std::vector<unsigned char>{0x42, 0x42, 0x42, 0x42, 0x43, 0x43}));
}

TEST(OsRandom, FallsBackToTheDeviceFileWhenTheCallIsMissing) {
  testing::TempDir dir;
  auto device = dir.path() / "urandom";
  testing::write_file(device, "\x01\x02\x03\x04\x05");
  std::vector<unsigned char> out(5);
  fill_os_random(
      out,
      [](void*, std::size_t) -> ssize_t {
        // ENOSYS says the kernel lacks the call, and that selects the device file. Another error,
        // such as EIO below, stops the process instead.
        errno = ENOSYS;
        return -1;
      },
      device.c_str());
  EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 3, 4, 5}));
}

using OsRandomDeathTest = ::testing::Test;

TEST_F(OsRandomDeathTest, FailureStopsWithTheMessage) {
  // This style starts the test program anew for each death check instead of carrying on from a
  // fork, so the lines before the check run again in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<unsigned char> out(8);
  // Builds a system call that fails each time with the given error.
  auto failing = [](int error) {
    return [error](void*, std::size_t) -> ssize_t {
      errno = error;
      return -1;
    };
  };
  // EXPECT_DEATH treats this as a pattern to find in the child's error output.
  const char* message = "the OS random number generator is unavailable";
  EXPECT_DEATH(fill_os_random(out, failing(EIO)), message);
  // Missing call and a device that cannot be opened.
  EXPECT_DEATH(fill_os_random(out, failing(ENOSYS), "/nonexistent/urandom"), message);
  // A call that claims more bytes than asked for.
  EXPECT_DEATH(fill_os_random(out,
                              [](void*, std::size_t length) -> ssize_t {
                                // For 8 bytes it claims 9. Accepting that would move the fill
                                // position past the end of the buffer.
                                return static_cast<ssize_t>(length + 1);
                              }),
               message);
  // A device that ends before the buffer is full.
  testing::TempDir dir;
  auto short_device = dir.path() / "urandom";
  // Two bytes for a buffer of eight: the end of the file must stop the process, not leave six
  // bytes unfilled or loop forever.
  testing::write_file(short_device, "\x01\x02");
  EXPECT_DEATH(fill_os_random(out, failing(ENOSYS), short_device.c_str()), message);
}

}  // namespace
}  // namespace quelvar::web_agent
