// Pipes, sockets, devices and directories in a file's place, and names too long for the usual
// temporary sibling, on real folders. Each call runs in a child that a hang or a read without end
// cannot outlast, so such a fault fails its row instead of stalling the suite.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "folder_sync/folder_sync.h"
#include "folder_sync/tests/fixture.h"

namespace quelvar::folder_sync {
namespace {

using testing::Folder;
using testing::in_child;
using testing::listed_paths;
using testing::message_of;
using testing::read_outcome;
using Names = std::vector<std::string>;

// What `call` gave, from a child that ends after 10 s and may not grow past 512 MiB.
std::string within_short_wait(const std::function<std::string()>& call) {
  return in_child([&] {
    ::alarm(10);
    const rlimit memory{512u << 20, 512u << 20};
    ::setrlimit(RLIMIT_AS, &memory);
    return call();
  });
}

enum class Kind { regular, fifo, socket, device, directory };

const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::regular: return "regular";
    case Kind::fifo: return "fifo";
    case Kind::socket: return "socket";
    case Kind::device: return "device";
    case Kind::directory: return "directory";
  }
  return "";
}

// Puts a `kind` at f.yaml; false (with the reason) when this process may not make one.
bool make(const Folder& r, Kind kind, std::string& why) {
  const std::string path = r.at("f.yaml");
  switch (kind) {
    case Kind::regular: r.file("f.yaml", "a: 1\n"); return true;
    case Kind::fifo: return ::mkfifo(path.c_str(), 0644) == 0;
    case Kind::directory: r.dir("f.yaml"); return true;
    case Kind::socket: {
      // The bound name stays when the socket is closed: it is the node the calls meet.
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      return bound;
    }
    case Kind::device:
      // The same device numbers as /dev/zero: a read of it would never end.
      if (::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 5)) == 0) return true;
      why = "mknod needs root: " + std::string(std::strerror(errno));
      return false;
  }
  return false;
}

mode_t type_at(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST(SpecialFiles, ReadWriteAndRemoveRefuseWhatIsNeitherAFileNorADirectory) {
  struct Case {
    Kind kind;
    std::string read, write, remove;  // the outcome texts; "%" is the target's full path
  };
  const std::string refused = "% is not a regular file.";
  const std::string directory = "%: Is a directory (os error 21)";
  const Case cases[] = {
      {Kind::regular, "a: 1\n", "(success)", "(success)"},
      {Kind::fifo, refused, refused, refused},
      {Kind::socket, refused, refused, refused},
      {Kind::device, refused, refused, refused},
      {Kind::directory, directory, directory, directory},
  };
  for (const Case& c : cases) {
    struct Operation {
      const char* name;
      std::function<std::string(const std::string&)> call;
      std::string expected;
    };
    const Operation operations[] = {
        {"read", [](const std::string& root) { return read_outcome(root, "f.yaml"); }, c.read},
        {"write", [](const std::string& root) { return message_of(write(root, "f.yaml", "b: 2\n")); }, c.write},
        {"remove", [](const std::string& root) { return message_of(remove(root, "f.yaml")); }, c.remove},
    };
    for (const Operation& operation : operations) {
      Folder r;
      std::string why;
      if (!make(r, c.kind, why)) {
        std::printf("skipped %s of a %s: %s\n", operation.name, name_of(c.kind), why.c_str());
        continue;
      }
      const mode_t before = type_at(r.at("f.yaml"));
      std::string expected = operation.expected;
      if (const auto at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, r.at("f.yaml"));
      const std::string root = r.path();
      EXPECT_EQ(within_short_wait([&] { return operation.call(root); }), expected)
          << operation.name << " of a " << name_of(c.kind);
      if (c.kind != Kind::regular) {
        // A refused call leaves the thing where it was, and no sibling beside it.
        EXPECT_EQ(type_at(r.at("f.yaml")), before) << operation.name << " of a " << name_of(c.kind);
        EXPECT_EQ(r.entries(""), Names{"f.yaml"}) << operation.name << " of a " << name_of(c.kind);
      }
    }
  }
}

TEST(SpecialFiles, APipeWithBytesWaitingKeepsThemWhenItsReadIsRefused) {
  Folder r;
  ASSERT_EQ(::mkfifo(r.at("f.yaml").c_str(), 0644), 0);
  // Held open for both ends here, so the bytes wait in the pipe for whoever reads next.
  const int held = ::open(r.at("f.yaml").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::write(held, "x: 1\n", 5), 5);
  EXPECT_EQ(within_short_wait([&] { return read_outcome(r.path(), "f.yaml"); }),
            r.at("f.yaml") + " is not a regular file.");
  char left[8] = {};
  EXPECT_EQ(::read(held, left, sizeof left), 5);
  EXPECT_STREQ(left, "x: 1\n");
  ::close(held);
}

std::string name_of_length(std::size_t length) { return std::string(length - 5, 'n') + ".yaml"; }

TEST(LongNames, AFileWithTheLongestNameIsWrittenReadAndListed) {
  Folder r;
  const std::string name = name_of_length(255);
  ASSERT_EQ(message_of(write(r.path(), name, "long: name\n")), "(success)");
  EXPECT_EQ(read_outcome(r.path(), name), "long: name\n");
  EXPECT_EQ(listed_paths(list(r.path(), "")), Names{name});
  EXPECT_EQ(r.entries(""), Names{name});  // no sibling left
  ASSERT_EQ(message_of(write(r.path(), name, "long: again\n")), "(success)");
  EXPECT_EQ(r.content(name), "long: again\n");
  EXPECT_EQ(r.entries(""), Names{name});
}

// A directory planted at the sibling name makes the write fail there, which shows which name a
// write of that length uses.
TEST(LongNames, TheUsualSiblingWhileItFitsAndAShortHiddenOneBeyond) {
  struct Case {
    std::size_t length;
    std::string sibling;
  };
  const std::string long_244 = name_of_length(244);
  const Case cases[] = {
      {243, name_of_length(243) + ".quelvar-tmp"},
      // "." and the first 32 hexadecimal digits of the name's SHA-256.
      {244, ".cca7174affb5e94893279b336118fdf7.quelvar-tmp"},
  };
  for (const Case& c : cases) {
    Folder r;
    const std::string name = name_of_length(c.length);
    r.dir(c.sibling);
    EXPECT_EQ(message_of(write(r.path(), name, "x: 1\n")), r.at(name) + ": File exists (os error 17)") << c.length;
    EXPECT_FALSE(r.exists(name)) << c.length;
  }
}

TEST(LongNames, ALinkPlantedAtTheShortSiblingIsNotFollowed) {
  Folder r;
  Folder outside;
  outside.file("V", "victim bytes\n");
  const std::string name = name_of_length(250);
  r.file(name, "old\n");
  const std::string sibling = ".f106c43775f7c916d705547588329fa7.quelvar-tmp";
  r.link(sibling, outside.at("V"));
  ASSERT_EQ(message_of(write(r.path(), name, "new\n")), "(success)");
  EXPECT_EQ(outside.content("V"), "victim bytes\n");
  EXPECT_EQ(r.content(name), "new\n");
  EXPECT_FALSE(r.is_link(name));
  EXPECT_EQ(r.entries(""), Names{name});
}

}  // namespace
}  // namespace quelvar::folder_sync
