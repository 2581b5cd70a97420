// Extra origins: a table of entries decided by the agent and, at test time, by Node's WHATWG URL
// as the oracle; then the whole set_extra_origins operation on a real settings file.
#include "web_agent/mod/origins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "support/json_write.h"
#include "support/quoted.h"
#include "support/text.h"
#include "web_agent/mod/agent.h"
#include "web_agent/mod/json.h"

namespace quelvar::web_agent {
namespace {

using testing::RecordingNotifier;
using testing::TempDir;
using Calls = std::vector<std::string>;

// Checks extra origins at two levels. Each table row goes through the trimming and parsing steps
// of set_extra_origins and through a Node script, and both answers are decision texts compared
// with the row. The other tests build a Harness around an agent with a recording notifier, replace
// its origins, and compare the status, the text on disk and the notifications with one another.
struct Row {
  std::string entry;
  std::string expected;  // "accept ORIGIN", "reject" or "skip" (blank entry)
  // Node's answer where it knowingly differs: libidn2 applies the IDNA2008 code point rules,
  // which refuse symbols that Node's UTS #46 mapping lets through.
  std::string node_differs = {};
};

const std::vector<Row>& origin_table() {
  // Some literals are split in two because a hexadecimal escape takes in every hex digit after it:
  // the "b" of "b.example" would otherwise join the escape before it.
  static const std::vector<Row> rows = {
      // forms the standard reads loosely
      {"https:example.com", "accept https://example.com"},
      {"https:\\\\example.com\\", "accept https://example.com"},
      {"https:/example.com", "accept https://example.com"},
      {"https:///example.com", "accept https://example.com"},
      {"https://@example.com", "accept https://example.com"},
      {"https://exa\tmple.com", "accept https://example.com"},
      {"https://exa\nmp\rle.com", "accept https://example.com"},
      {"HTTPS://EXAMPLE.COM", "accept https://example.com"},
      {"  https://Example.COM:443/ ", "accept https://example.com"},
      {"\xe3\x80\x80https://example.com\xc2\xa0", "accept https://example.com"},
      {"https://%65xample.com", "accept https://example.com"},
      {"https://example.com.", "accept https://example.com."},
      {"https://example.com:", "accept https://example.com"},
      {"https://example.com:8443/", "accept https://example.com:8443"},
      {"http://example.com:80", "accept http://example.com"},
      {"http://example.com:443", "accept http://example.com:443"},
      {"http://127.0.0.1:8080", "accept http://127.0.0.1:8080"},
      // paths after dot-segment removal
      {"https://example.com/.", "accept https://example.com"},
      {"https://example.com/%2e", "accept https://example.com"},
      {"https://example.com/%2e%2E", "accept https://example.com"},
      {"https://example.com/a/..", "accept https://example.com"},
      {"https://example.com//", "reject"},
      {"https://example.com/path", "reject"},
      {"https://example.com/a/.", "reject"},
      // IPv4 in every numeric form
      {"https://127.1", "accept https://127.0.0.1"},
      {"https://0x7f.1:0443", "accept https://127.0.0.1"},
      {"https://0x7f000001", "accept https://127.0.0.1"},
      {"https://017700000001", "accept https://127.0.0.1"},
      {"https://0.0.0.0", "accept https://0.0.0.0"},
      {"https://1.2.3.4.5", "reject"},
      {"https://256.256.256.256", "reject"},
      {"https://1.2.3.08", "reject"},
      // IPv6, compressed
      {"http://[0:0::1]:8080", "accept http://[::1]:8080"},
      {"https://[2001:db8:0:0:1:0:0:1]", "accept https://[2001:db8::1:0:0:1]"},
      {"https://[::ffff:192.168.0.1]", "accept https://[::ffff:c0a8:1]"},
      {"https://[1::2::3]", "reject"},
      {"https://[::1", "reject"},
      // international names
      {"https://bücher.example", "accept https://xn--bcher-kva.example"},
      {"https://BÜCHER.example", "accept https://xn--bcher-kva.example"},
      {"https://xn--bcher-kva.example", "accept https://xn--bcher-kva.example"},
      {"https://faß.example", "accept https://xn--fa-hia.example"},
      {"https://\xef\xbd\x81\xef\xbd\x90\xef\xbd\x90.example.com",
       "accept https://app.example.com"},
      {"https://☃.net", "reject", "accept https://xn--n3h.net"},
      {"https://\xe2\x93\x90.example", "accept https://a.example"},
      {"https://\xe2\x85\xa7.example", "accept https://viii.example"},
      {"https://\xc3\x9f.de", "accept https://xn--zca.de"},
      {"https://a\xe3\x80\x82"
       "b.example",
       "accept https://a.b.example"},
      {"https://example.com\xef\xbb\xbf", "accept https://example.com"},
      {"https://a\xe2\x80\x8d"
       "b.example",
       "reject"},
      {"https://xn--", "reject"},
      {"https://xn--ls8h.la", "accept https://xn--ls8h.la"},
      {"https://\xf0\x9f\x92\xa9.la", "reject", "accept https://xn--ls8h.la"},
      {"https://ab--c.example", "accept https://ab--c.example"},
      // refused hosts, ports, parts and schemes
      {"https://exa%20mple.com", "reject"},
      {"https://exa mple.com", "reject"},
      {"https://a<b.com", "reject"},
      {"https://example.com:65536", "reject"},
      {"https://", "reject"},
      {"https://u@example.com", "reject"},
      {"https://:p@example.com", "reject"},
      {"https://example.com?", "reject"},
      {"https://example.com?a=1", "reject"},
      {"https://example.com#", "reject"},
      {"https://example.com#x", "reject"},
      {"ftp://example.com", "reject"},
      {"ws://example.com", "reject"},
      {"example.com", "reject"},
      {"   ", "skip"},
  };
  return rows;
}

// Repeats the steps of set_extra_origins up to its duplicate check. The trimming comes first
// because extra_origin_form expects a trimmed entry.
std::string agent_decision(const std::string& entry) {
  auto trimmed = support::trim_white_space(entry);
  // Decided before parsing, so a blank entry is skipped and not refused.
  if (trimmed.empty()) return "skip";
  auto origin = extra_origin_form(trimmed);
  return origin ? "accept " + *origin : "reject";
}

// The environment variable wins when set. Otherwise the path starts at this source file's
// directory, from which four steps up (past tests, mod, web_agent and src) reach the root. If the
// compiler was given a relative path, that fallback depends on the working directory.
std::filesystem::path oracle_script() {
  if (const char* root = std::getenv("QUELVAR_SOURCE_DIR")) {
    return std::filesystem::path(root) / "tests" / "web_agent" / "origin-oracle.mjs";
  }
  return std::filesystem::path(__FILE__).parent_path() /
         "../../../../tests/web_agent/origin-oracle.mjs";
}

// Runs the oracle once for the whole table and returns its output lines, which the caller matches
// to rows by position. A pipe that cannot be opened gives an empty result, which the caller's size
// check reports.
std::vector<std::string> node_decisions(const std::vector<Row>& rows) {
  TempDir dir;
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& row : rows) entries.push_back(row.entry);
  auto input = dir.path() / "entries.json";
  // The entries travel in a JSON file, so their tabs, line breaks and non-ASCII bytes never pass
  // through the shell.
  testing::write_file(input, support::write_json(entries));
  // The single quotes keep a path with spaces as one shell word.
  std::string command = "node '" + oracle_script().string() + "' '" + input.string() + "'";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string current;
  // `c` is an int so that end of file stays distinct from the byte 0xff. A line is added only at
  // its line break, so the last answer has to end with one too.
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(c));
    }
  }
  // Waits for the script to end. A non-zero status fails the test, but the lines read so far still
  // go back to the caller.
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return lines;
}

TEST(OriginTable, EveryRowAgreesWithTheExpectationAndWithNode) {
  const auto& rows = origin_table();
  auto node = node_decisions(rows);
  // Stops the test on a mismatch, since node[i] below would pair rows with the wrong answers or
  // read past the end.
  ASSERT_EQ(node.size(), rows.size()) << "the oracle must run: node 20 is part of the machine";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    EXPECT_EQ(agent_decision(row.entry), row.expected)
        << "agent, entry " << support::quoted_form(row.entry);
    const auto& node_expected = row.node_differs.empty() ? row.expected : row.node_differs;
    EXPECT_EQ(node[i], node_expected) << "node, entry " << support::quoted_form(row.entry);
  }
}

// An agent on a settings path in its own fresh directory. It is made with with_config, so the
// given settings are used directly and no file is read first.
struct Harness {
  explicit Harness(AgentConfig config = {}) {
    auto owned = std::make_unique<RecordingNotifier>();
    // Kept before ownership moves to the agent; the pointer is usable only while the agent keeps
    // its notifier.
    notifier = owned.get();
    agent = Agent::with_config(std::move(config), path, std::move(owned), real_environment());
  }
  // Declared before `path`, whose initialiser reads it, and before `agent`, so that on destruction
  // the harness lets go of the agent before the directory is removed.
  TempDir dir;
  std::filesystem::path path = dir.path() / "web-agent.json";
  RecordingNotifier* notifier = nullptr;
  std::shared_ptr<Agent> agent;
};

TEST(SetExtraOrigins, NormalisesDeduplicatesSavesAndNotifiesOnce) {
  Harness h;
  std::string file_when_notified;
  h.notifier->during_call = [&](const std::string&) {
    h.agent->status();                                // the lock is free
    file_when_notified = testing::read_file(h.path);  // saved before the notification
  };
  EXPECT_EQ(testing::said(h.agent->set_extra_origins(
                {"  https://Example.COM:443/ ", "https://example.com", "   ",
                 "http://127.0.0.1:8080", "https://app.quelvar.example/"})),
            "ok");
  EXPECT_EQ(h.agent->status().extra_origins,
            (std::vector<std::string>{"https://example.com", "http://127.0.0.1:8080"}));
  EXPECT_EQ(testing::read_file(h.path),
            "{\n  \"enabled\": true,\n  \"extraOrigins\": [\n    \"https://example.com\",\n"
            "    \"http://127.0.0.1:8080\"\n  ],\n  \"pairings\": []\n}");
  struct stat st {};
  ASSERT_EQ(::stat(h.path.c_str(), &st), 0);
  // The mask also covers the set-id and sticky bits, so the mode has to be exactly 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(h.dir.path() / "web-agent.json.tmp"));
  EXPECT_EQ(h.notifier->calls(), Calls{"changed"});
  EXPECT_EQ(file_when_notified, testing::read_file(h.path));
  EXPECT_TRUE(h.agent->is_allowed_origin("http://127.0.0.1:8080"));
  // Only the normalised spelling is stored and matched, so the form the user typed is not itself
  // an allowed origin.
  EXPECT_FALSE(h.agent->is_allowed_origin("https://Example.COM"));
}

TEST(SetExtraOrigins, FirstRejectedEntryGivesTheMessageAndChangesNothing) {
  Harness h;
  ASSERT_EQ(testing::said(h.agent->set_extra_origins({"https://kept.example"})), "ok");
  // Drops the notification of the accepted call above, so that the final check sees only what the
  // refused calls did.
  h.notifier->clear();
  const std::string before = testing::read_file(h.path);
  const std::string status_before = support::write_json(to_json(h.agent->status()));
  struct Case {
    std::vector<std::string> entries;
    std::string message;
  } cases[] = {
      {{"https://example.com/path"},
       "https://example.com/path is not a web address like https://app.example.com"},
      {{"https://u@example.com"},
       "https://u@example.com is not a web address like https://app.example.com"},
      {{"https://example.com?"},
       "https://example.com? is not a web address like https://app.example.com"},
      {{"https://example.com#x"},
       "https://example.com#x is not a web address like https://app.example.com"},
      {{"ftp://example.com"},
       "ftp://example.com is not a web address like https://app.example.com"},
      {{"example.com"}, "example.com is not a web address like https://app.example.com"},
      // the first refusal wins, given trimmed; good entries before it change nothing
      {{"https://good.example", " \tnope ", "ftp://x"},
       "nope is not a web address like https://app.example.com"},
  };
  // All cases run against one agent, so a single comparison afterwards covers them together. A
  // refusal returns while the new list is still local, before the settings, the file or the
  // notifier are touched.
  for (const auto& c : cases) {
    EXPECT_EQ(testing::said(h.agent->set_extra_origins(c.entries)), c.message);
  }
  EXPECT_EQ(testing::read_file(h.path), before);
  EXPECT_EQ(support::write_json(to_json(h.agent->status())), status_before);
  EXPECT_EQ(h.notifier->calls(), Calls{});
}

TEST(SetExtraOrigins, PrunesPairingsNoAllowedOriginCovers) {
  AgentConfig config;
  config.extra_origins = {"http://127.0.0.1:8080", "https://a.example"};
  // The digests differ only to tell the pairings apart. The second origin is missing from the
  // extra list, so only its being built in can keep it.
  config.pairings = {{"http://127.0.0.1:8080", std::string(64, '1'), 1, 0},
                     {"https://app.quelvar.example", std::string(64, '2'), 2, 0},
                     {"https://a.example", std::string(64, '3'), 3, 0}};
  Harness h(config);
  ASSERT_EQ(testing::said(h.agent->set_extra_origins({"https://A.example"})), "ok");
  auto status = h.agent->status();
  ASSERT_EQ(status.pairings.size(), 2u);
  EXPECT_EQ(status.pairings[0].origin, "https://app.quelvar.example");
  EXPECT_EQ(status.pairings[1].origin, "https://a.example");

  // An empty list is valid and removes every extra origin, which leaves only the pairing of the
  // built-in one.
  ASSERT_EQ(testing::said(h.agent->set_extra_origins({})), "ok");
  status = h.agent->status();
  ASSERT_EQ(status.pairings.size(), 1u);
  EXPECT_EQ(status.pairings[0].origin, "https://app.quelvar.example");
  // The closing quote ties the match to the end of a value. The surviving origin ends in
  // "r.example", so it does not match.
  EXPECT_EQ(testing::read_file(h.path).find("a.example\""), std::string::npos);
  EXPECT_EQ(h.notifier->calls(), (Calls{"changed", "changed"}));
}

TEST(SetExtraOrigins, FiftyConcurrentCallersLeaveTheFileEqualToTheStatus) {
  Harness h;
  std::vector<std::thread> threads;
  for (int i = 0; i < 50; ++i) {
    threads.emplace_back([&, i] {
      std::vector<std::string> entries;
      // Each caller sends one to five origins carrying its own number, so no two lists are equal:
      // caller 7 sends site7-0, site7-1 and site7-2.
      for (int j = 0; j <= i % 5; ++j) {
        entries.push_back("https://site" + std::to_string(i) + "-" + std::to_string(j) +
                          ".example");
      }
      EXPECT_EQ(testing::said(h.agent->set_extra_origins(entries)), "ok");
    });
  }
  for (auto& t : threads) t.join();
  // Which caller comes last is not fixed, so the expected list is read from the agent after the
  // joins. The other fields keep their defaults, as the harness was given no settings.
  AgentConfig expected;
  expected.extra_origins = h.agent->status().extra_origins;
  EXPECT_FALSE(expected.extra_origins.empty());
  // Writers may reach the file out of order; save skips a copy with a lower sequence than the last
  // one written, so the newest list is what remains.
  EXPECT_EQ(testing::read_file(h.path), settings_text(expected));
  EXPECT_FALSE(std::filesystem::exists(h.dir.path() / "web-agent.json.tmp"));
  // A caller whose copy was skipped as older still notifies, so the count equals the number of
  // calls, not of writes.
  EXPECT_EQ(h.notifier->calls().size(), 50u);
}

}  // namespace
}  // namespace quelvar::web_agent
