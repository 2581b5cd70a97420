// The updater service: asks the download server for the update manifest, and downloads,
// verifies (minisign, our own key) and installs a newer executable in place of the running one.
// Plain C++: the shell's plugin operations wrap these calls ("plugin:updater|check",
// "plugin:updater|download_and_install") and send the events to the interface's channel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/updater/manifest.h"
#include "support/result.h"

namespace quelvar::updater {

struct UpdaterSettings {
  std::string endpoint;       // HTTPS address of the update manifest
  std::string public_key;     // Base64 of the minisign public-key file (see public_key.h)
  std::string extra_ca_file;  // a CA file trusted besides the system's roots; tests only
  std::string executable;     // the file an update replaces: the path resolved at start-up
};

// The compiled configuration: "https://" + the download host + "/download/desktop/latest/
// latest.json", our own public key, no extra CA, and the given executable path.
UpdaterSettings compiled_settings(std::string executable);

// Non-release builds: takes the endpoint, key and extra CA file from QUELVAR_TEST_UPDATER_ENDPOINT,
// QUELVAR_TEST_UPDATER_PUBKEY and QUELVAR_TEST_CA_FILE where set. The program calls it only
// when started with --test-mode. Release builds compile it to nothing and hold none of the names.
void apply_test_overrides(UpdaterSettings& settings);

// Success when the settings can serve; else why not (the public key's layout is checked again
// here, as the configuration step checked the compiled one).
support::Status validate_settings(const UpdaterSettings& settings);

// An update the last check offered, kept under its handle until it is installed or the next
// check replaces it.
struct PendingUpdate {
  std::string version;
  PlatformPackage package;
  std::string endpoint;  // the manifest's address: the package must come from its origin
};

// The handles of offered updates; shared by the check and the install, safe across threads.
class PendingUpdates {
 public:
  // Forgets earlier offers and keeps this one; its handle.
  std::uint64_t offer(PendingUpdate update);
  std::optional<PendingUpdate> find(std::uint64_t handle) const;
  void remove(std::uint64_t handle);

 private:
  mutable std::mutex lock_;
  std::map<std::uint64_t, PendingUpdate> updates_;
  std::uint64_t next_handle_ = 1;
};

// What a check offers.
struct UpdateInfo {
  std::uint64_t handle = 0;
  std::string version;
  std::string current_version;
  std::string body;                 // the notes; "" when none
  std::optional<std::string> date;  // the manifest's pub_date
};

// {"handle", "version", "currentVersion", "body", "date" (left out when absent)}.
nlohmann::ordered_json to_json(const UpdateInfo& info);

// GETs the endpoint: an offer, nothing (no newer version), or the error sentence.
// 204: nothing. 200: the manifest; a version newer than this program's by Semantic Versioning
// precedence with a package for this platform is offered (and kept in `pending`); any other
// version gives nothing. Errors: "Could not check for updates: " + the transfer's text;
// "The update server answered {status}"; "The update manifest is not valid: " + reason;
// "The update manifest has no package for {platform}".
support::Result<std::optional<UpdateInfo>> check(const UpdaterSettings& settings,
                                                 PendingUpdates& pending);

// Receives {"event":"Started","data":{"contentLength": n or null}}, then one
// {"event":"Progress","data":{"chunkLength": n}} per received piece, then {"event":"Finished"}.
using UpdateEvents = std::function<void(const nlohmann::ordered_json& event)>;

// Downloads the offered package to an unnamed temporary file, verifies its signature against
// the settings' key, and installs it over the executable (see install.h). Success, or the
// sentence: "This update is no longer available. Check for updates again." (unknown
// handle); "The update package address {url} is not on the update server" (not https on the
// endpoint's host and port; nothing is fetched); "Could not download the update: " + the
// transfer's text; "The update server answered {status}"; the signature sentences of
// signature.h; "The update could not be installed: " + directory + ": " + the system's text.
// Whatever fails, the executable is unchanged and no temporary file is left.
support::Status download_and_install(PendingUpdates& pending, std::uint64_t handle,
                                     const UpdaterSettings& settings, const UpdateEvents& on_event);

}  // namespace quelvar::updater
