// The updater against a real local HTTPS server (certificate from a CA made with openssl for
// the run) with packages signed by real minisign key pairs made for the run: one table of
// cases from the check through the download to the installed file.
#include "shell/updater/updater.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quelvar/version.h"
#include "shell/updater/manifest.h"
#include "shell/updater/tests/fixture.h"
#include "support/base64.h"
#include "support/json_write.h"
#include "test_support/child_process.h"

namespace quelvar::updater {
namespace {

using testing::TempDir;
using Json = nlohmann::ordered_json;

const std::string kManifestPath = "/download/desktop/latest/latest.json";

// A fatal assertion returns only from the function it stands in. A failing command is therefore
// recorded here with its output, and the caller goes on with its next step.
void run(const std::vector<std::string>& argv) {
  const auto result = test_support::run_command(argv);
  ASSERT_EQ(result.status, 0) << argv[0] << " failed: " << result.output;
}

// The search goes on behind the inserted text, so a replacement may contain the text it replaces.
// Turning "trusted comment: " into "trusted comment: changed " would otherwise never end. The text
// to look for must not be empty, because an empty one is found at every position.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The run's fixed parts: the directory, the test CA, the server, two key pairs.
struct Environment {
  std::unique_ptr<TempDir> dir;
  // The value -1 means that no server was started. It must not reach kill, where -1 stands for
  // every process the caller may signal, so the teardown checks for a positive number.
  pid_t server = -1;
  std::string port;
  std::string main_key_id;
  std::string other_key_id;

  // The path starts with a slash and is the one used in the address, so "/packages/quelvar-0"
  // names the file that the server offers under that same path.
  std::string www(const std::string& path) const { return dir->at("www" + path); }
  std::string origin() const { return "https://127.0.0.1:" + port; }
  // The setting is the Base64 of the complete .pub file, comment line included, and not just its
  // key line.
  std::string public_key() const { return support::encode_base64(dir->read("main.pub")); }
  // Each entry is one request such as "GET /packages/quelvar-0", in the order of the file. An
  // emptied log gives an empty list, so tests clear the file before the step they want to observe.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::istringstream in(dir->read("requests.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Shared by the tests of the suite, from SetUpTestSuite to TearDownTestSuite. The tests use the
// same manifest path and request log, so each one writes the files it depends on itself.
Environment* env = nullptr;

void make_certificates(const TempDir& dir) {
  // With -nodes the private keys are written without a passphrase, so openssl does not stop to ask
  // for one.
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                       "-nodes"};
  std::vector<std::string> ca = {"openssl", "req", "-x509"};
  ca.insert(ca.end(), ec.begin(), ec.end());
  ca.insert(ca.end(),
            {"-keyout", dir.at("ca.key"), "-out", dir.at("ca.pem"), "-days", "2", "-subj",
             "/CN=Quelvar Updater Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign"});
  run(ca);
  std::vector<std::string> request = {"openssl", "req"};
  request.insert(request.end(), ec.begin(), ec.end());
  request.insert(request.end(), {"-keyout", dir.at("server.key"), "-out", dir.at("server.csr"),
                                 "-subj", "/CN=127.0.0.1"});
  run(request);
  // The tests connect by IP address, so the certificate needs an IP entry. The entry for localhost
  // lets the address on another origin pass the certificate check too, which leaves the updater's
  // own origin rule as the reason for its refusal.
  dir.write("server.ext",
            "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
            "extendedKeyUsage=serverAuth\n");
  run({"openssl", "x509", "-req", "-in", dir.at("server.csr"), "-CA", dir.at("ca.pem"), "-CAkey",
       dir.at("ca.key"), "-CAcreateserial", "-out", dir.at("server.pem"), "-days", "2", "-extfile",
       dir.at("server.ext")});
}

std::string key_id_of(const TempDir& dir, const std::string& pub) {
  const std::string text = dir.read(pub);
  const std::string prefix = "untrusted comment: minisign public key ";
  // minisign leaves out leading zeros; messages show all sixteen digits.
  const std::string id = text.substr(prefix.size(), text.find('\n') - prefix.size());
  return std::string(16 - id.size(), '0') + id;
}

// Starts the server; its first output line is the port it listens on.
void start_server(Environment& e) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string script =
      std::string(std::getenv("QUELVAR_SOURCE_DIR")) + "/src/shell/updater/tests/https_server.py";
  // The child makes the pipe its standard output and becomes the Python script. If python3 cannot
  // be started, it leaves through _exit, so it does not run the test program's exit handlers or
  // flush its copied buffers.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execlp("python3", "python3", script.c_str(), e.dir->at("www").c_str(),
             e.dir->at("server.pem").c_str(), e.dir->at("server.key").c_str(),
             e.dir->at("requests.log").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The process is recorded before its port is read, so the teardown can stop it even when the
  // check on the port fails.
  e.server = pid;
  // Reading one character at a time stops right at the line end and makes the tests wait until the
  // server reports its port. The parent has closed its own write end, so a child that dies early
  // causes an end of file and an empty line here, not an endless wait.
  std::string line;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(fds[0]);
  ASSERT_FALSE(line.empty()) << "the HTTPS server did not start";
  e.port = line;
}

class UpdaterTest : public ::testing::Test {
 protected:
  // This runs once for the whole suite, as keys, certificates and a server for each test would be
  // slow. The order matters: the directories come first because later steps write into them, the
  // key files must exist before their ids are read, and the server starts last because it is given
  // the certificate and key files.
  static void SetUpTestSuite() {
    // start_server builds a string from this variable, which is not allowed for a null pointer.
    ASSERT_NE(std::getenv("QUELVAR_SOURCE_DIR"), nullptr);
    env = new Environment;
    env->dir = std::make_unique<TempDir>();
    const TempDir& dir = *env->dir;
    std::filesystem::create_directories(dir.at("www/download/desktop/latest"));
    std::filesystem::create_directories(dir.at("www/packages"));
    std::filesystem::create_directories(dir.at("apps"));
    make_certificates(dir);
    // The -W option creates the secret key without a password, so that signing in the tests runs
    // without a prompt.
    run({"minisign", "-G", "-W", "-p", dir.at("main.pub"), "-s", dir.at("main.key")});
    run({"minisign", "-G", "-W", "-p", dir.at("other.pub"), "-s", dir.at("other.key")});
    env->main_key_id = key_id_of(dir, "main.pub");
    env->other_key_id = key_id_of(dir, "other.pub");
    start_server(*env);
  }

  static void TearDownTestSuite() {
    if (env->server > 0) {
      ::kill(env->server, SIGTERM);
      ::waitpid(env->server, nullptr, 0);
    }
    // The server has been stopped and waited for by now, so it no longer uses the directory that
    // is released together with the environment.
    delete env;
    env = nullptr;
  }

  // The settings are filled in by hand and not taken from compiled_settings, so endpoint and key
  // are those of this run and the tests do not contact the compiled download host.
  UpdaterSettings settings_for(const std::string& executable) const {
    UpdaterSettings settings;
    settings.endpoint = env->origin() + kManifestPath;
    settings.public_key = env->public_key();
    settings.extra_ca_file = env->dir->at("ca.pem");
    settings.executable = executable;
    return settings;
  }
};

// The events in short: the exact Started and Finished values, Progress as the sum of its
// lengths; anything out of order shows as itself.
std::string summarise(const std::vector<Json>& events) {
  // How many pieces a download arrives in depends on timing, so a run of Progress events is
  // reduced to the sum of its lengths: pieces of 100000 and 200000 bytes become "Progress 300000".
  // The total is not reset after a run, so pieces that came after a further event would show the
  // sum so far.
  std::string out;
  std::uint64_t progress = 0;
  std::size_t pieces = 0;
  for (const auto& event : events) {
    if (event.value("event", "") == "Progress") {
      // A piece without bytes would not change the sum, so it has to be caught here.
      EXPECT_GT(event["data"]["chunkLength"].get<std::uint64_t>(), 0u);
      progress += event["data"]["chunkLength"].get<std::uint64_t>();
      ++pieces;
      continue;
    }
    if (pieces > 0) out += " Progress " + std::to_string(progress);
    pieces = 0;
    out += (out.empty() ? "" : " ") + support::write_json(event);
  }
  // A download that breaks off sends no event after its last piece, so the sum still has to be
  // written out.
  if (pieces > 0) out += " Progress " + std::to_string(progress);
  return out;
}

// The check's outcome as the interface would see it: the offer's JSON, "null" or the error.
std::string check_text(const support::Result<std::optional<UpdateInfo>>& checked) {
  // The first dereference opens the result and the second the optional inside it. A failed check,
  // no newer version and an offer therefore give three different kinds of text.
  if (!checked) return checked.message();
  return *checked ? support::write_json(to_json(**checked)) : "null";
}

enum class Sign { prehashed, legacy, other_key, malformed };
// Both changes are made after signing, so the signature was good for what was signed and no longer
// fits what is offered.
enum class Change { none, package_byte, trusted_comment };
enum class Serve { normal, no_length, truncated, missing };

// The defaults describe an update that is newer, correctly signed and normally served, so a row
// names only what differs. Designated initializers must follow the order of the members, so moving
// a member here means reordering the rows.
struct Case {
  std::string name;
  std::string version = "99.0.0";
  Sign sign = Sign::prehashed;
  Change change = Change::none;
  Serve serve = Serve::normal;
  // The package address uses localhost in place of 127.0.0.1. It is the same server and port, but
  // a different origin.
  bool other_origin = false;
  bool other_platform = false;
  bool unprivileged = false;
  // Expected: the check's JSON or "null" or its error; the install's outcome ("" when the check
  // offers nothing); the events; whether the package was requested. "{url}", "{apps}", "{main}",
  // "{other}" and "{length}" stand for this run's values.
  std::string check;
  std::string install;
  std::string events;
  bool fetches_package = false;
};

// The handle is 1 because each attempt starts with its own PendingUpdates, and the first offer
// made there gets that number.
const std::string kOffer = R"({"handle":1,"version":"99.0.0","currentVersion":")" +
                           std::string(kVersion) +
                           R"(","body":"Fixes","date":"2026-12-30T12:00:00Z"})";
const std::string kInstalled = "(installed)";
// The inner braces are a placeholder inside JSON: with a package of 300000 bytes,
// {"contentLength":{length}} becomes {"contentLength":300000}.
const std::string kDownloaded =
    R"({"event":"Started","data":{"contentLength":{length}}} Progress {length} {"event":"Finished"})";

// The rows also fix the order of the steps. A malformed signature or a foreign address is refused
// before any package request, while a wrong key or a changed byte shows only after the full
// download, events included. A 404 is logged as a request but sends no events. The row ending in
// an ellipsis compares only the start of the message.
std::vector<Case> cases() {
  return {
      {.name = "good prehashed",
       .check = kOffer,
       .install = kInstalled,
       .events = kDownloaded,
       .fetches_package = true},
      {.name = "good legacy",
       .sign = Sign::legacy,
       .check = kOffer,
       .install = kInstalled,
       .events = kDownloaded,
       .fetches_package = true},
      {.name = "other key",
       .sign = Sign::other_key,
       .check = kOffer,
       .install =
           "The update signature was made with another key (key id {other}, expected {main})",
       .events = kDownloaded,
       .fetches_package = true},
      {.name = "changed package byte",
       .change = Change::package_byte,
       .check = kOffer,
       .install = "The update signature does not verify against the public key",
       .events = kDownloaded,
       .fetches_package = true},
      {.name = "changed package byte, legacy",
       .sign = Sign::legacy,
       .change = Change::package_byte,
       .check = kOffer,
       .install = "The update signature does not verify against the public key",
       .events = kDownloaded,
       .fetches_package = true},
      {.name = "changed trusted comment",
       .change = Change::trusted_comment,
       .check = kOffer,
       .install = "The update signature's trusted comment does not verify",
       .events = kDownloaded,
       .fetches_package = true},
      {.name = "malformed signature",
       .sign = Sign::malformed,
       .check = kOffer,
       .install = "The update signature is malformed"},
      {.name = "missing platform",
       .other_platform = true,
       .check = "The update manifest has no package for " + platform_key()},
      {.name = "version not newer: the same", .version = std::string(kVersion), .check = "null"},
      {.name = "version not newer: older", .version = "0.99.99", .check = "null"},
      {.name = "version not newer: its pre-release",
       .version = std::string(kVersion) + "-rc.1",
       .check = "null"},
      {.name = "package on another origin",
       .other_origin = true,
       .check = kOffer,
       .install = "The update package address {url} is not on the update server"},
      {.name = "no Content-Length",
       .serve = Serve::no_length,
       .check = kOffer,
       .install = kInstalled,
       .events =
           R"({"event":"Started","data":{"contentLength":null}} Progress {length} {"event":"Finished"})",
       .fetches_package = true},
      {.name = "download cut short",
       .serve = Serve::truncated,
       .check = kOffer,
       .install = "Could not download the update: …",
       .events = R"({"event":"Started","data":{"contentLength":{promised}}} Progress {length})",
       .fetches_package = true},
      {.name = "package not on the server",
       .serve = Serve::missing,
       .check = kOffer,
       .install = "The update server answered 404",
       .fetches_package = true},
      {.name = "unwritable directory",
       .unprivileged = true,
       .check = kOffer,
       .install = "The update could not be installed: {apps}: Permission denied (os error 13)",
       .events = kDownloaded,
       .fetches_package = true},
  };
}

// A package big enough to arrive in several pieces, and different for every case.
std::string package_for(std::size_t index) {
  std::string package = "#!/bin/sh\necho update " + std::to_string(index) + "\n";
  // One byte is added per pass and the script lines are far shorter than the limit, so the package
  // is exactly 300000 bytes long. The index shifts the pattern: for i = 10 and index 2 the byte is
  // 312 % 251 = 61. A package left over from another row would therefore not compare equal.
  for (std::size_t i = 0; package.size() < 300000; ++i)
    package += static_cast<char>((i * 31 + index) % 251);
  return package;
}

std::string expand(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) text = replace_all(text, name, value);
  return text;
}

bool matches(const std::string& actual, const std::string& expected) {
  const std::string ellipsis = "…";
  // The ellipsis takes several bytes in UTF-8, so its length comes from size() and is not assumed
  // to be 1. Only an ellipsis at the very end is special; without it the texts must be equal.
  if (expected.ends_with(ellipsis)) {
    return actual.starts_with(expected.substr(0, expected.size() - ellipsis.size()));
  }
  return actual == expected;
}

TEST_F(UpdaterTest, CaseTable) {
  const auto rows = cases();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const Case& row = rows[index];
    SCOPED_TRACE(row.name);
    const TempDir& dir = *env->dir;

    // The package, its signature and the manifest that offers it.
    const std::string name = "quelvar-" + std::to_string(index);
    const std::string served = env->www("/packages/" + name);
    const std::string package = package_for(index);
    // The unchanged package is written first because minisign signs the file on disk. The altered
    // version replaces it further down.
    dir.write("www/packages/" + name, package);
    const std::string signature_file = served + ".minisig";
    if (row.sign != Sign::malformed) {
      std::vector<std::string> sign = {
          "minisign", "-S",   "-s", dir.at(row.sign == Sign::other_key ? "other.key" : "main.key"),
          "-m",       served, "-x", signature_file};
      if (row.sign == Sign::legacy) sign.push_back("-l");
      run(sign);
    }
    std::string signature = row.sign == Sign::malformed
                                ? "untrusted comment: not a signature\nRWQ=\n"
                                : dir.read("www/packages/" + name + ".minisig");
    if (row.change == Change::trusted_comment) {
      // The words "trusted comment: " are also part of "untrusted comment: ", so the first call
      // changes both comment lines. The second one restores the untrusted line, which leaves the
      // trusted comment as the only difference.
      signature = replace_all(signature, "trusted comment: ", "trusted comment: changed ");
      signature = replace_all(signature, "untrusted comment: changed ", "untrusted comment: ");
    }
    std::string stored = package;
    // Flipping one bit always changes the byte and keeps the length, so sizes and events stay
    // those of a good download and only the signature can tell. In a package of 300000 bytes this
    // is byte 150000.
    if (row.change == Change::package_byte) stored[stored.size() / 2] ^= 1;
    dir.write("www/packages/" + name, stored);
    if (row.serve == Serve::no_length) dir.write("www/packages/" + name + ".nolength", "");
    if (row.serve == Serve::truncated) dir.write("www/packages/" + name + ".truncate", "");
    // The file is removed only after it was signed, so the manifest still carries a proper
    // signature and the missing package is the only problem.
    if (row.serve == Serve::missing) ::unlink(served.c_str());
    const std::string url =
        (row.other_origin ? "https://localhost:" + env->port : env->origin()) + "/packages/" + name;
    Json platforms;
    // With another platform's name as the key, the manifest is well formed but has no entry for
    // the platform the test runs on.
    platforms[row.other_platform ? "linux-elsewhere" : platform_key()] = {{"url", url},
                                                                          {"signature", signature}};
    dir.write("www/download/desktop/latest/latest.json",
              support::write_json(Json{{"version", row.version},
                                       {"notes", "Fixes"},
                                       {"pub_date", "2026-12-30T12:00:00Z"},
                                       {"platforms", platforms}}));

    // The executable an update replaces, in a directory of its own.
    const std::string apps = dir.at("apps/" + std::to_string(index));
    std::filesystem::create_directories(apps);
    const std::string executable = apps + "/quelvar";
    const std::string old_program = "#!/bin/sh\necho old\n";
    dir.write("apps/" + std::to_string(index) + "/quelvar", old_program, 0755);
    dir.write("requests.log", "");

    // All that the assertions need is returned as one string, so the same steps can run directly
    // or be handed to as_unprivileged. The three fields are the check, the installation and the
    // events, parted by the control character 0x1f.
    const auto attempt = [&] {
      PendingUpdates pending;
      const UpdaterSettings settings = settings_for(executable);
      const auto checked = check(settings, pending);
      std::string out = check_text(checked);
      out += '\x1f';
      if (checked && *checked) {
        const std::uint64_t handle = (*checked)->handle;
        std::vector<Json> events;
        const auto installed = download_and_install(
            pending, handle, settings, [&](const Json& event) { events.push_back(event); });
        out += (installed ? kInstalled : installed.message()) + '\x1f' + summarise(events);
        // A successful install uses up its handle.
        if (installed && pending.find(handle)) out += " (handle still pending)";
      } else {
        // The second separator is written even when there was nothing to install, so the string
        // can always be split into three fields.
        out += '\x1f';
      }
      return out;
    };
    const std::string result =
        row.unprivileged ? test_support::as_unprivileged(attempt) : attempt();
    const std::size_t first = result.find('\x1f');
    const std::size_t second = result.find('\x1f', first + 1);
    // The splitting below relies on both separators, so a result without them ends the test and is
    // printed whole.
    ASSERT_NE(second, std::string::npos) << result;

    const std::map<std::string, std::string> values = {
        {"{url}", url},
        {"{apps}", apps},
        {"{main}", env->main_key_id},
        {"{other}", env->other_key_id},
        {"{length}", std::to_string(package.size())},
        {"{promised}", std::to_string(package.size() + 1000)}};
    const std::string checked = result.substr(0, first);
    const std::string installed = result.substr(first + 1, second - first - 1);
    const std::string events = result.substr(second + 1);
    EXPECT_TRUE(matches(checked, expand(row.check, values))) << checked;
    EXPECT_TRUE(matches(installed, expand(row.install, values))) << installed;
    EXPECT_EQ(events, expand(row.events, values));

    // Installed means the package is the executable now; anything else leaves the old one.
    const std::string now = dir.read("apps/" + std::to_string(index) + "/quelvar");
    // The content is turned into a short description, so a failure does not print 300000 bytes.
    const std::string now_is = now == package       ? "the package"
                               : now == old_program ? "the old program"
                                                    : std::to_string(now.size()) + " other bytes";
    EXPECT_EQ(now_is, row.install == kInstalled ? "the package" : "the old program");
    // The directory may hold nothing but the executable, which also rules out temporary files left
    // over from a successful or failed installation.
    EXPECT_EQ(TempDir::entries_of(apps), std::vector<std::string>{"quelvar"});

    // The comparison covers order and number, so a repeated request fails the row just as a
    // missing one does.
    std::vector<std::string> expected_log = {"GET " + kManifestPath};
    if (row.fetches_package) expected_log.push_back("GET /packages/" + name);
    EXPECT_EQ(env->log(), expected_log);
  }
}

}  // namespace
}  // namespace quelvar::updater

namespace quelvar::updater {
namespace {

// What the check says for answers other than a manifest offering a newer version.
TEST_F(UpdaterTest, CheckOutcomes) {
  const TempDir& dir = *env->dir;
  const std::string manifest = "www/download/desktop/latest/latest.json";
  const std::string status = manifest + ".status";
  // The signature "s" is not a signature file, yet the rows using it expect an offer. The check
  // only requires the field to be there; its content matters at installation.
  const Json package = {{"url", env->origin() + "/p"}, {"signature", "s"}};
  struct Row {
    std::string name;
    std::string body;      // the manifest's text ("" with a status)
    std::string status;    // a status answered instead, or "103" sent before the answer
    std::string endpoint;  // another endpoint than the server's manifest
    bool trust_test_ca = true;
    std::string expected;
  };
  // The columns in the messages count characters of the compact JSON: the text {"version": is 11
  // long, so its end is reported at column 11. Column 49 in the platform entry row includes a
  // platform key of twelve characters. The oversized manifest is two braces and 1048576 spaces,
  // two bytes over the limit.
  const Row rows[] = {
      {"no content", "", "204", "", true, "null"},
      {"not found", "", "404", "", true, "The update server answered 404"},
      {"server error", "", "503", "", true, "The update server answered 503"},
      {"redirect not followed", "", "302", "", true, "The update server answered 302"},
      {"not JSON", "{\"version\":", "", "", true,
       "The update manifest is not valid: EOF while parsing a value at line 1 column 11"},
      {"not an object", "[]", "", "", true,
       "The update manifest is not valid: invalid length 0, expected struct Manifest with 4 "
       "elements at line 1 column 2"},
      {"not a record", "\"1.0.2\"", "", "", true,
       "The update manifest is not valid: invalid type: string \"1.0.2\", expected struct Manifest "
       "at line 1 column 7"},
      {"no version", support::write_json(Json{{"platforms", Json::object()}}), "", "", true,
       "The update manifest is not valid: missing field `version` at line 1 column 16"},
      {"version not a text",
       support::write_json(Json{{"version", 2}, {"platforms", Json::object()}}), "", "", true,
       "The update manifest is not valid: invalid type: integer `2`, expected a string at line 1 "
       "column 12"},
      {"platforms not a map",
       support::write_json(Json{{"version", "99.0.0"}, {"platforms", Json::array()}}), "", "", true,
       "The update manifest is not valid: invalid type: sequence, expected a map at line 1 column "
       "34"},
      {"platform entry not a record",
       support::write_json(Json{{"version", "99.0.0"}, {"platforms", {{platform_key(), 1}}}}), "",
       "", true,
       "The update manifest is not valid: invalid type: integer `1`, expected struct "
       "PlatformPackage at line 1 column 49"},
      {"duplicate platform",
       R"({"version":"99.0.0","platforms":{"linux-a":{"url":"u","signature":"s"},"linux-a":{}}})",
       "", "", true,
       "The update manifest is not valid: duplicate field `linux-a` at line 1 column 80"},
      {"duplicate key", R"({"version":"99.0.0","version":"99.0.1","platforms":{}})", "", "", true,
       "The update manifest is not valid: duplicate field `version` at line 1 column 29"},
      {"version not Semantic Versioning",
       support::write_json(Json{{"version", "1.1"}, {"platforms", Json::object()}}), "", "", true,
       "The update manifest is not valid: the version \"1.1\" is not a Semantic Versioning "
       "version"},
      {"pub_date not RFC 3339",
       support::write_json(Json{{"version", "99.0.0"},
                                {"pub_date", "30/12/2026"},
                                {"platforms", {{platform_key(), package}}}}),
       "", "", true,
       "The update manifest is not valid: the pub_date \"30/12/2026\" is not an RFC 3339 date and "
       "time"},
      {"platform without signature",
       support::write_json(
           Json{{"version", "99.0.0"}, {"platforms", {{platform_key(), {{"url", "https://x/"}}}}}}),
       "", "", true,
       "The update manifest is not valid: missing field `signature` at line 1 column 68"},
      {"an informational answer first",
       support::write_json(Json{{"version", "99.0.0"}, {"platforms", {{platform_key(), package}}}}),
       "103", "", true,
       R"({"handle":1,"version":"99.0.0","currentVersion":")" + std::string(kVersion) +
           R"(","body":""})"},
      {"larger than 1 MiB", "{}" + std::string(1 << 20, ' '), "", "", true,
       "The update manifest is not valid: it is larger than 1 MiB"},
      {"no notes, no date",
       support::write_json(Json{{"version", "99.0.0"}, {"platforms", {{platform_key(), package}}}}),
       "", "", true,
       R"({"handle":1,"version":"99.0.0","currentVersion":")" + std::string(kVersion) +
           R"(","body":""})"},
      {"server certificate from an unknown CA", "{}", "", "", false,
       "Could not check for updates: SSL certificate problem: unable to get local issuer "
       "certificate"},
      {"plain HTTP endpoint", "{}", "", "http://127.0.0.1:" + env->port + kManifestPath, true,
       "Could not check for updates: Protocol \"http\" not supported or disabled in libcurl"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::unlink(dir.at(status).c_str());
    ::unlink(dir.at(manifest + ".early").c_str());
    // For 103 the marker file has another name and no status is set, so the manifest still follows
    // as the real answer.
    if (row.status == "103") {
      dir.write(manifest + ".early", "");
    } else if (!row.status.empty()) {
      dir.write(status, row.status);
    }
    // The manifest is written for status rows too, so the text of the row before does not stay in
    // place.
    dir.write(manifest, row.body);
    UpdaterSettings settings = settings_for(dir.at("apps/quelvar"));
    if (!row.endpoint.empty()) settings.endpoint = row.endpoint;
    // Without the extra CA file nothing vouches for the test server's certificate, so the
    // connection has to fail.
    if (!row.trust_test_ca) settings.extra_ca_file.clear();
    // A new object for each row keeps the expected handle at 1, however many offers came before.
    PendingUpdates pending;
    EXPECT_EQ(check_text(check(settings, pending)), row.expected);
  }
  ::unlink(dir.at(status).c_str());
  ::unlink(dir.at(manifest + ".early").c_str());
}

// An offer is really pending here, so the refusal comes from the handle not matching and not from
// an empty store. The empty log and event list show that the handle is looked up before anything
// is requested.
TEST_F(UpdaterTest, AnUnknownHandleFetchesNothing) {
  PendingUpdates pending;
  const std::uint64_t handle =
      pending.offer({"99.0.0", {env->origin() + "/packages/none", "sig"}, env->origin()});
  env->dir->write("requests.log", "");
  std::vector<Json> events;
  const auto installed = download_and_install(pending, handle + 1, settings_for("/nonexistent"),
                                              [&](const Json& event) { events.push_back(event); });
  EXPECT_EQ(installed.message(), "This update is no longer available. Check for updates again.");
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(env->log().empty());
}

TEST_F(UpdaterTest, ATemporaryDirectoryThatCannotBeUsedIsNamed) {
  const TempDir& dir = *env->dir;
  dir.write("www/packages/good", "new program");
  // Without -x minisign writes the signature beside the package with .minisig added to the name,
  // and that is the file read below.
  run({"minisign", "-S", "-s", dir.at("main.key"), "-m", env->www("/packages/good")});
  dir.write("apps/quelvar", "old program");
  dir.write("requests.log", "");
  // TMPDIR is changed only inside the function given to in_child, and nothing here sets it back.
  const std::string result = test_support::in_child([&] {
    ::setenv("TMPDIR", dir.at("no-such-dir").c_str(), 1);
    PendingUpdates pending;
    const std::uint64_t handle = pending.offer(
        {"99.0.0",
         {env->origin() + "/packages/good", dir.read("www/packages/good.minisig")},
         env->origin() + kManifestPath});
    return download_and_install(pending, handle, settings_for(dir.at("apps/quelvar")),
                                [](const Json&) {})
        .message();
  });
  EXPECT_EQ(result, "Could not download the update: " + dir.at("no-such-dir") +
                        ": No such file or directory (os error 2)");
  EXPECT_EQ(dir.read("apps/quelvar"), "old program");
  // The empty log shows that the temporary directory is tried before the package is requested, so
  // an unusable one costs no download.
  EXPECT_TRUE(env->log().empty());
}

// The two handles must differ, because a request that still carries the first one would otherwise
// install the second package. The old handle finds nothing as soon as the new offer is made,
// without a call to remove.
TEST(PendingUpdates, ANewOfferReplacesTheEarlierOne) {
  PendingUpdates pending;
  const std::uint64_t first = pending.offer({"2.0.0", {"https://a/1", "s"}, "https://a/"});
  const std::uint64_t second = pending.offer({"3.0.0", {"https://a/2", "s"}, "https://a/"});
  EXPECT_NE(first, second);
  EXPECT_FALSE(pending.find(first));
  ASSERT_TRUE(pending.find(second));
  EXPECT_EQ(pending.find(second)->version, "3.0.0");
  pending.remove(second);
  EXPECT_FALSE(pending.find(second));
}

}  // namespace
}  // namespace quelvar::updater
