// Check, download, verify and install: the updater's two operations over the manifest reader,
// the transfer, the signature check and the installer.
#include "shell/updater/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "quelvar/version.h"
#include "shell/updater/compiled_settings.h"
#include "shell/updater/fetch.h"
#include "shell/updater/install.h"
#include "shell/updater/public_key.h"
#include "shell/updater/signature.h"
#include "shell/updater/version.h"
#include "support/os_error.h"
#include "support/url.h"

namespace quelvar::updater {

namespace {

// Finds a newer version and puts it in place, in two separate calls. check fetches the manifest,
// compares its version with the running one and stores an offer in PendingUpdates;
// download_and_install finds that offer by its handle, streams the package into an unlinked
// temporary file, verifies the signature on that descriptor and only then installs from it. The
// fetch callbacks stop a transfer by returning false and leave the reason in local variables,
// which are examined once fetch has returned.
constexpr std::size_t kManifestLimit = 1 << 20;

// An unnamed file for the download: gone from the directory as soon as it exists, so nothing
// is left behind however the update ends, and nobody else can change it before it is checked.
class DownloadFile {
 public:
  // Uses /tmp when TMPDIR is unset or empty. On failure fd() stays -1 and error() holds the errno,
  // so a caller must look at fd() before appending.
  DownloadFile() {
    const char* tmp = std::getenv("TMPDIR");
    directory_ = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    // mkostemp writes the chosen name over the X characters, so it needs a string of its own, and
    // unlink then uses the final name.
    std::string name = directory_ + "/quelvar-update-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    ::unlink(name.c_str());
  }
  ~DownloadFile() {
    // The name is already gone, so the system frees the storage once no descriptor refers to the
    // file; closing is all the cleanup there is.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would hold the same descriptor number and close it a second time.
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  int fd() const { return fd_; }
  int error() const { return error_; }
  const std::string& directory() const { return directory_; }

  // Appends the piece; false (with error() set) when it cannot be written.
  bool append(std::string_view piece) {
    while (!piece.empty()) {
      const ssize_t put = ::write(fd_, piece.data(), piece.size());
      // A signal arrived before anything was written, so the same bytes are tried again.
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        error_ = errno;
        return false;
      }
      // write may take only part of the piece: with 4096 of 16384 bytes written, the loop goes on
      // with the remaining 12288.
      piece.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }

 private:
  std::string directory_;
  int fd_ = -1;
  int error_ = 0;
};

using support::Failure;

constexpr std::string_view kNotAPublicKey =
    "The updater's public key is not a minisign public key in Base64";

Failure answered(long status) { return {"The update server answered " + std::to_string(status)}; }

// Serves both a file that could not be created and a failed write, as each leaves its errno in
// error(). It names the directory because the file itself has no lasting name.
Failure download_failure(const DownloadFile& file) {
  return {"Could not download the update: " + support::os_error(file.directory(), file.error())};
}

// True when `url` is https on the endpoint's host and port.
bool on_endpoint_origin(const std::string& url, const std::string& endpoint) {
  const support::UrlParse package = support::parse_url(url);
  const support::UrlParse server = support::parse_url(endpoint);
  // Both parses must have succeeded before either URL is dereferenced, so the order of these tests
  // matters. Only origins are compared: the package may have another path, but not another host or
  // port.
  return package.url && server.url && package.url->scheme == "https" &&
         support::serialize_origin(*package.url) == support::serialize_origin(*server.url);
}

nlohmann::ordered_json event(std::string_view name, nlohmann::ordered_json data) {
  nlohmann::ordered_json value;
  value["event"] = name;
  // A null leaves the "data" member out altogether, as for "Finished"; a "Started" of unknown
  // length still has "data", with a null inside it.
  if (!data.is_null()) value["data"] = std::move(data);
  return value;
}

}  // namespace

UpdaterSettings compiled_settings(std::string executable) {
  UpdaterSettings settings;
  settings.endpoint = std::string(kEndpoint);
  settings.public_key = std::string(kDefaultPublicKey);
  settings.executable = std::move(executable);
  return settings;
}

void apply_test_overrides(UpdaterSettings& settings) {
#ifndef QUELVAR_RELEASE
  const auto take = [](const char* name, std::string& out) {
    // An empty variable counts as unset, so it cannot blank a setting.
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') out = value;
  };
  take("QUELVAR_TEST_UPDATER_ENDPOINT", settings.endpoint);
  take("QUELVAR_TEST_UPDATER_PUBKEY", settings.public_key);
  take("QUELVAR_TEST_CA_FILE", settings.extra_ca_file);
#else
  (void)settings;
#endif
}

support::Status validate_settings(const UpdaterSettings& settings) {
  if (!parse_public_key(settings.public_key)) return Failure{std::string(kNotAPublicKey)};
  const support::UrlParse endpoint = support::parse_url(settings.endpoint);
  if (!endpoint.url || endpoint.url->scheme != "https") {
    return Failure{"The update endpoint " + settings.endpoint + " is not an HTTPS address"};
  }
  return {};
}

// Clearing and inserting happen under one lock, so another thread finds the old offer or the new
// one, never both. The counter is not reset, so an old handle cannot match a later offer: once
// handle 2 is given out, find(1) returns nothing.
std::uint64_t PendingUpdates::offer(PendingUpdate update) {
  const std::lock_guard guard(lock_);
  updates_.clear();
  const std::uint64_t handle = next_handle_++;
  updates_.emplace(handle, std::move(update));
  return handle;
}

// Returns a copy, which stays valid after the lock is released and another thread replaces the
// offer.
std::optional<PendingUpdate> PendingUpdates::find(std::uint64_t handle) const {
  const std::lock_guard guard(lock_);
  const auto found = updates_.find(handle);
  if (found == updates_.end()) return std::nullopt;
  return found->second;
}

// An unknown handle is no error: a check on another thread may have replaced the offer while it
// was being installed.
void PendingUpdates::remove(std::uint64_t handle) {
  const std::lock_guard guard(lock_);
  updates_.erase(handle);
}

nlohmann::ordered_json to_json(const UpdateInfo& info) {
  nlohmann::ordered_json value;
  value["handle"] = info.handle;
  value["version"] = info.version;
  value["currentVersion"] = info.current_version;
  value["body"] = info.body;
  if (info.date) value["date"] = *info.date;
  return value;
}

support::Result<std::optional<UpdateInfo>> check(const UpdaterSettings& settings,
                                                 PendingUpdates& pending) {
  long status = 0;
  std::string body;
  bool too_large = false;
  const FetchResult fetched = fetch(settings.endpoint, settings.extra_ca_file,
                                    {[&](long head_status, std::optional<std::uint64_t>) {
                                       status = head_status;
                                       // Only a 200 lets the body through; for other answers the
                                       // kept status decides the result below.
                                       return status == 200;
                                     },
                                     [&](std::string_view piece) {
                                       // Tested before appending, so the body never grows past the
                                       // limit: with 1048000 bytes held, a piece of 576 still fits
                                       // and one of 577 stops the transfer.
                                       if (body.size() + piece.size() > kManifestLimit) {
                                         too_large = true;
                                         return false;
                                       }
                                       body.append(piece);
                                       return true;
                                     }});
  // The transfer error comes first, as status may still be 0 when no answer arrived.
  if (fetched.error) return Failure{"Could not check for updates: " + *fetched.error};
  if (too_large) return Failure{"The update manifest is not valid: it is larger than 1 MiB"};
  if (status == 204) return std::optional<UpdateInfo>();
  if (status != 200) return answered(status);

  support::Result<Manifest> read = read_manifest(body);
  if (!read) return Failure{"The update manifest is not valid: " + read.message()};
  const Manifest& manifest = *read;
  const auto offered = parse_version(manifest.version);
  const auto running = parse_version(kVersion);
  // A version that does not parse, on either side, counts as no update rather than as an error.
  // The offered one must be strictly newer, so 1.0.0+b is not offered to a running 1.0.0+a.
  if (!offered || !running || precedence(*offered, *running) <= 0) {
    return std::optional<UpdateInfo>();
  }

  const std::string platform = platform_key();
  const auto package = manifest.platforms.find(platform);
  // Looked up only after the version test, so a platform without a package is an error only when
  // there is something newer to install.
  if (package == manifest.platforms.end()) {
    return Failure{"The update manifest has no package for " + platform};
  }
  UpdateInfo info;
  // Stores the endpoint this check used, so the later origin test refers to the server that gave
  // the manifest even if the settings change in between. As this comes after the last failure
  // return, a check that fails or finds nothing leaves an earlier offer in place.
  info.handle = pending.offer({manifest.version, package->second, settings.endpoint});
  info.version = manifest.version;
  info.current_version = std::string(kVersion);
  info.body = manifest.notes;
  info.date = manifest.pub_date;
  return std::optional<UpdateInfo>(std::move(info));
}

support::Status download_and_install(PendingUpdates& pending, std::uint64_t handle,
                                     const UpdaterSettings& settings,
                                     const UpdateEvents& on_event) {
  // This is a copy, so a check running meanwhile can replace the offer without disturbing the
  // download.
  const std::optional<PendingUpdate> update = pending.find(handle);
  if (!update) return Failure{"This update is no longer available. Check for updates again."};
  const std::string& url = update->package.url;
  if (!on_endpoint_origin(url, update->endpoint)) {
    return Failure{"The update package address " + url + " is not on the update server"};
  }
  // Both texts are read before the download, so a broken one costs no transfer.
  const std::optional<SignatureFile> signature = parse_signature_file(update->package.signature);
  if (!signature) return Failure{std::string(kMalformedSignature)};
  const std::optional<PublicKey> key = parse_public_key(settings.public_key);
  if (!key) return Failure{std::string(kNotAPublicKey)};

  DownloadFile file;
  if (file.fd() < 0) return download_failure(file);
  long status = 0;
  bool write_failed = false;
  const FetchResult fetched = fetch(url, settings.extra_ca_file,
                                    {[&](long head_status, std::optional<std::uint64_t> length) {
                                       status = head_status;
                                       // Tested before the first event, so an answer other than
                                       // 200 sends none.
                                       if (status != 200) return false;
                                       nlohmann::ordered_json data;
                                       data["contentLength"] =
                                           length ? nlohmann::ordered_json(*length) : nullptr;
                                       on_event(event("Started", std::move(data)));
                                       return true;
                                     },
                                     [&](std::string_view piece) {
                                       // The piece is stored before it is reported, so "Progress"
                                       // counts only bytes already in the file: pieces of 1000 and
                                       // 500 bytes give two events that add up to 1500.
                                       if (!file.append(piece)) {
                                         write_failed = true;
                                         return false;
                                       }
                                       nlohmann::ordered_json data;
                                       data["chunkLength"] = piece.size();
                                       on_event(event("Progress", std::move(data)));
                                       return true;
                                     }});
  if (fetched.error) return Failure{"Could not download the update: " + *fetched.error};
  if (write_failed) return download_failure(file);
  if (status != 200) return answered(status);
  // Marks the end of the transfer, not of the update: verification and installation follow and can
  // still fail.
  on_event(event("Finished", nullptr));

  // Verification must come before installation, and both get the same open descriptor, so no path
  // is looked up again between the check and the copy.
  if (support::Status verified = verify_file(file.fd(), *signature, *key); !verified) {
    return verified;
  }
  if (support::Status installed = install_executable(file.fd(), settings.executable); !installed) {
    return installed;
  }
  // Reached only on success; the failure returns above leave the offer alone, so the same handle
  // can be tried again.
  pending.remove(handle);
  return {};
}

}  // namespace quelvar::updater
