// oauth2_authorize through the real command table: build/quelvar-invoke as its own process
// with the real opener in a throw-away XDG environment, whose http and https handler is a
// recording script that runs curl as the browser.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "peers.h"
#include "peers/run_process.h"

namespace quelvar::oauth2_loopback {
namespace {

using namespace testing;
using Json = nlohmann::json;
using quelvar::testing::Outcome;

// The sign-in tests compare the page curl saved with this text byte for byte. It is 206 bytes
// long, and the full sign-in test below writes that number into its expected Content-Length, so
// the two must change together.
const std::string kPage =
    "<!doctype html><meta charset=utf-8><title>Quelvar</title><body style=\"font-family:system-ui;"
    "padding:40px\"><h1>You can close this tab</h1><p>Quelvar received the sign-in and is fetching "
    "the token.</p></body>";
const std::string kCallbackRefused =
    "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback.";

// The XDG directories, all inside one folder, so nothing of the machine's (its browsers under
// /usr/share/applications) can be chosen. `browser` is the handler script's body after it has
// recorded its URL in "opened"; "$1" is the URL and "$D" the folder.
class ThrowAwayDesktop {
 public:
  // With `with_handler` false the directories and the script still exist, but neither the desktop
  // entry nor the defaults list is written, so a search of these folders finds nothing to open a
  // URL with.
  explicit ThrowAwayDesktop(const std::string& browser, bool with_handler = true) {
    namespace fs = std::filesystem;
    // An ofstream does not create missing directories, so "config" and "data/applications" have to
    // exist before the files below are written into them.
    for (const char* sub : {"config", "config-dirs", "data/applications", "data-dirs", "home"}) {
      fs::create_directories(fs::path(dir_.path()) / sub);
    }
    const std::string script = dir_.path() + "/browser.sh";
    // The order inside the script matters: the URL is recorded first, so even an empty `browser`
    // body leaves proof of a launch, and "finished" comes last, so its presence means every other
    // file is complete. ">>" makes a second launch show up as a second line. The unnamed stream
    // closes at the end of this statement, so the script is on disk before anything can run it.
    // The folder's path stands in single quotes and so must not contain one.
    std::ofstream(script) << "#!/bin/sh\nD='" << dir_.path() << "'\nprintf '%s\\n' \"$1\" >> \"$D/opened\"\n"
                          << browser << "\necho done > \"$D/finished\"\n";
    // Exec names the script itself rather than a shell, so it needs the execute permission, which
    // a newly written file lacks.
    fs::permissions(script, fs::perms::owner_all);
    if (with_handler) {
      // "%u" is the desktop entry field for a single URL and becomes "$1" in the script.
      std::ofstream(dir_.path() + "/data/applications/quelvar-test-browser.desktop")
          << "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" << script
          << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
      // The defaults refer to the entry by its file name, so renaming the .desktop file means
      // changing both lines here.
      std::ofstream(dir_.path() + "/config/mimeapps.list")
          << "[Default Applications]\nx-scheme-handler/http=quelvar-test-browser.desktop\n"
             "x-scheme-handler/https=quelvar-test-browser.desktop\n";
    }
  }

  Outcome invoke(const Json& args) const {
    // The two *_DIRS variables point at empty folders instead of being left out, because an unset
    // one falls back to the system-wide directories.
    const std::map<std::string, std::string> env = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", dir_.path() + "/home"},
        {"XDG_CONFIG_HOME", dir_.path() + "/config"},
        {"XDG_CONFIG_DIRS", dir_.path() + "/config-dirs"},
        {"XDG_DATA_HOME", dir_.path() + "/data"},
        {"XDG_DATA_DIRS", dir_.path() + "/data-dirs"},
        {"GIO_USE_VFS", "local"},
    };
    return quelvar::testing::run({QUELVAR_INVOKE, "oauth2_authorize", args.dump()}, env);
  }

  // The file `name` once the browser script has finished (a generous safety net, not a timing).
  std::string after_browser(const std::string& name) const {
    // The command can return while curl is still writing its files, so they are read only after
    // the marker appears. The marker is never removed, so an object whose script has already run
    // would not wait for a second run; tests that launch the script twice build a second object.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(dir_.path() + "/finished") && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return read_file(dir_.path() + "/" + name);
  }
  // This looks at once instead of waiting for "finished", which a refused call would never
  // produce.
  bool opened_anything() const { return std::filesystem::exists(dir_.path() + "/opened"); }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// The trailing blank lets callers append arguments directly. "--noproxy '*'" keeps proxy settings
// from diverting the loopback requests, and the quotes stop the shell from expanding the star.
const std::string kCurl = "curl -sS --noproxy '*' ";

TEST(InvokeAuthorize, FullSignInThroughTheSystemBrowser) {
  const std::uint16_t port = free_port();
  const std::string callback = "http://localhost:" + std::to_string(port) + "/callback";
  FakeAuthorizationServer provider(callback + "?code=abc&state=xyz");
  const std::string auth_url = "http://127.0.0.1:" + std::to_string(provider.port()) + "/authorize";
  ThrowAwayDesktop desktop(kCurl + "-L -D \"$D/headers\" -o \"$D/body\" \"$1\"");

  const Outcome outcome = desktop.invoke({{"authorizationUrl", auth_url}, {"callbackUrl", callback}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Comparing parsed values keeps key order and spacing out of the check; the tests with a single
  // parameter compare the raw text.
  EXPECT_EQ(Json::parse(outcome.last_out_line()), (Json{{"code", "abc"}, {"state", "xyz"}}));
  EXPECT_EQ(desktop.after_browser("opened"), auth_url + "\n");
  const std::string headers = desktop.after_browser("headers");
  // With -L, -D stores the head of each reply, the provider's redirect included, so the last
  // "HTTP/1.1 " starts the callback's reply. If there is none, substr throws and the test fails.
  const std::string final_head = headers.substr(headers.rfind("HTTP/1.1 "));
  EXPECT_EQ(final_head,
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 206\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(desktop.after_browser("body"), kPage);
  EXPECT_EQ(try_connect(loopback_v4(port)), boost::asio::error::connection_refused);
}

// The URL reaches the handler as one argument, never through a shell command line.
TEST(InvokeAuthorize, TheAuthUrlIsOneArgumentToTheHandler) {
  const std::uint16_t port = free_port();
  const std::string callback = "http://127.0.0.1:" + std::to_string(port) + "/cb";
  // The script ignores "$1" and goes straight to the callback, so the host in the authorization
  // URL is never contacted.
  ThrowAwayDesktop desktop(kCurl + "-o /dev/null '" + callback + "?ok=1'");
  const std::string marker = desktop.path() + "/pwned";
  // If a shell parsed this URL, the "$(touch ...)" part would create the marker file; if it were
  // split at the blank, "opened" would hold only the first part. The "%20" shows that nothing
  // decodes it on the way.
  const std::string auth_url = "https://idp.test/authorize?a=1&b=$(touch " + marker + ");touch%20x`id`'\"";
  const Outcome outcome = desktop.invoke({{"authorizationUrl", auth_url}, {"callbackUrl", callback}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"({"ok":"1"})");
  EXPECT_EQ(desktop.after_browser("opened"), auth_url + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(InvokeAuthorize, OtherPathsAndMethodsGet404AndTheWaitGoesOn) {
  const std::uint16_t port = free_port();
  const std::string base = "http://localhost:" + std::to_string(port);
  // The curls run one after another, so the three wrong requests are answered before the fourth
  // ends the wait. -i puts the reply head into the output, and as the 404 has no body, each file
  // equals that head exactly.
  ThrowAwayDesktop desktop(kCurl + "-i '" + base + "/Callback' > \"$D/a\"\n" + kCurl + "-i '" + base +
                           "/callback/' > \"$D/b\"\n" + kCurl + "-i -X POST -d x=1 '" + base +
                           "/callback' > \"$D/c\"\n" + kCurl + "-o /dev/null '" + base + "/callback?x=1'");
  const Outcome outcome =
      desktop.invoke({{"authorizationUrl", "https://idp.test/authorize"}, {"callbackUrl", base + "/callback"}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"({"x":"1"})");
  const std::string not_found =
      "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\n"
      "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(desktop.after_browser(name), not_found) << name;
}

// The first 16 KiB are enough: the request line is found, and the page still arrives whole.
TEST(InvokeAuthorize, RequestHeadersOver16KiB) {
  const std::uint16_t port = free_port();
  const std::string callback = "http://127.0.0.1:" + std::to_string(port) + "/callback";
  // The shell builds a header value of 20,000 letters, more than 16 KiB (16,384 bytes), inside
  // double quotes so that it stays one argument.
  ThrowAwayDesktop desktop(kCurl + "-H \"X-Big: $(head -c 20000 /dev/zero | tr '\\0' a)\" -o \"$D/body\" '" +
                           callback + "?code=big'");
  const Outcome outcome = desktop.invoke({{"authorizationUrl", "http://idp/a"}, {"callbackUrl", callback}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"({"code":"big"})");
  EXPECT_EQ(desktop.after_browser("body"), kPage);
}

TEST(InvokeAuthorize, RefusedUrlsOpenNothing) {
  const std::string port = std::to_string(free_port());
  ThrowAwayDesktop desktop("");
  struct Case {
    std::string auth;
    std::string callback;
    std::string text;
  };
  // Each callback fails at a different point of the parse: no colon in the authority, a port of 0,
  // a port that passes 65,535 at its last digit (7,000 becomes 70,000), the wrong scheme, a
  // foreign host, and a bracketed host without "]:". One desktop serves all cases because none may
  // start the script.
  for (const Case& c : std::vector<Case>{
           {"http://idp/a", "http://127.0.0.1/cb", kCallbackRefused},
           {"http://idp/a", "http://127.0.0.1:0/cb", kCallbackRefused},
           {"http://idp/a", "http://127.0.0.1:70000/cb", kCallbackRefused},
           {"http://idp/a", "https://127.0.0.1:" + port + "/cb", kCallbackRefused},
           {"http://idp/a", "http://example.com:" + port + "/cb", kCallbackRefused},
           {"http://idp/a", "http://[::1]/cb", kCallbackRefused},
           {"HTTPS://idp/authorize", "http://127.0.0.1:" + port + "/cb", "The auth URL must start with http:// or https://."},
       }) {
    const Outcome outcome = desktop.invoke({{"authorizationUrl", c.auth}, {"callbackUrl", c.callback}});
    EXPECT_EQ(outcome.status, 1) << c.callback;
    EXPECT_EQ(outcome.err_line(), c.text) << c.auth << " " << c.callback;
  }
  EXPECT_FALSE(desktop.opened_anything());
}

TEST(InvokeAuthorize, IPv6LoopbackListensOnThatAddressOnly) {
  const std::uint16_t port = free_port();
  const std::string p = std::to_string(port);
  // The IPv4 attempt has to come first: the IPv6 request ends the wait and closes the listener,
  // after which a refused connection would prove nothing. "$?" must directly follow its curl to
  // hold that exit status.
  ThrowAwayDesktop desktop(kCurl + "-o /dev/null 'http://127.0.0.1:" + p + "/cb?v=4'\necho $? > \"$D/v4\"\n" +
                           kCurl + "-o /dev/null 'http://[::1]:" + p + "/cb?v=6'");
  const Outcome outcome = desktop.invoke({{"authorizationUrl", "http://idp/a"}, {"callbackUrl", "http://[::1]:" + p + "/cb"}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.last_out_line(), R"({"v":"6"})");
  EXPECT_EQ(desktop.after_browser("v4"), "7\n");  // curl: could not connect
}

TEST(InvokeAuthorize, APortInUseIsReportedWithTheCallbackUrl) {
  boost::asio::io_context io;
  // Port 0 lets the system choose a free port, which is read back for the callback. The acceptor
  // stays alive through the call and holds the IPv4 address that "localhost" is bound to.
  tcp::acceptor holder(io, loopback_v4(0));
  const std::string callback = "http://localhost:" + std::to_string(holder.local_endpoint().port()) + "/callback";
  ThrowAwayDesktop desktop("");
  const Outcome outcome = desktop.invoke({{"authorizationUrl", "http://idp/a"}, {"callbackUrl", callback}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err_line(), "Could not listen on " + callback +
                                    ": Address already in use (os error 98). Is another sign-in or app using that port?");
  EXPECT_FALSE(desktop.opened_anything());
}

TEST(InvokeAuthorize, TimeLimits) {
  const std::uint16_t port = free_port();
  const std::string callback = "http://127.0.0.1:" + std::to_string(port) + "/cb";
  {
    // The empty script visits nothing, so only the 1,000 ms limit can end this wait. The expected
    // sentence is fixed text and does not follow the limit passed.
    ThrowAwayDesktop desktop("");
    const Outcome outcome =
        desktop.invoke({{"authorizationUrl", "http://idp/a"}, {"callbackUrl", callback}, {"timeoutMs", 1000}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err_line(), "No sign-in arrived within 5 minutes.");
    EXPECT_EQ(desktop.after_browser("opened"), "http://idp/a\n");
    EXPECT_EQ(try_connect(loopback_v4(port)), boost::asio::error::connection_refused);
  }
  {
    ThrowAwayDesktop desktop(kCurl + "-o /dev/null '" + callback + "?late=yes'");
    // This is the largest 64-bit unsigned value. It travels through the JSON as an integer, and a
    // deadline computed from it without a range check could wrap into the past and fail at once.
    const Outcome outcome = desktop.invoke(
        {{"authorizationUrl", "http://idp/a"}, {"callbackUrl", callback}, {"timeoutMs", 18446744073709551615ull}});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.last_out_line(), R"({"late":"yes"})");
  }
}

TEST(InvokeAuthorize, NoBrowserHandlerIsReportedAndThePortIsFreed) {
  const std::uint16_t port = free_port();
  ThrowAwayDesktop desktop("", /*with_handler=*/false);
  const Outcome outcome = desktop.invoke(
      {{"authorizationUrl", "http://idp/a"}, {"callbackUrl", "http://127.0.0.1:" + std::to_string(port) + "/cb"}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.err_line().starts_with("Could not open the browser: ")) << outcome.err;
  // The reason after the prefix is the opener's own wording, so the test requires only that there
  // is one.
  EXPECT_GT(outcome.err_line().size(), std::string("Could not open the browser: ").size());
  EXPECT_EQ(try_bind(loopback_v4(port)), boost::system::error_code{});
}

}  // namespace
}  // namespace quelvar::oauth2_loopback
