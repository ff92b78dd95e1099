#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/core/http_client.hpp"
#include "app/shell/core/minisign.hpp"
#include "app/shell/core/platform_host.hpp"
#include "app/shell/core/shell_config.hpp"
#include "core/support/json.hpp"

namespace tavro::shell {

// A newer version offered by the update service.
struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::string date;
  std::string notes;
  std::string url;
  std::string signature;  // base64 of the minisign signature file
  Json raw;
};

// Starts a verified installer file in the given mode; the desktop runs it, tests script the answer.
using InstallerRunner =
    std::function<Result<WaitForInstaller, std::string>(const std::filesystem::path& file, const std::string& mode)>;

// The download progress events: Started (total bytes or 0), Progress (bytes of a piece), Finished.
struct DownloadProgress {
  std::function<void(std::size_t total)> started;
  std::function<void(std::size_t piece)> progress;
  std::function<void()> finished;
};

// Checks the update service, downloads an offered update over HTTPS, verifies its minisign signature
// with the built-in key, whose trusted comment must name the offered version ("version:<v>"), and only
// then hands it to the installer; never installs an older or equal version, and runs one install at a
// time: from the check of the file until the installer has ended, when its folder is removed.
class Updater {
 public:
  // Installers are large but bounded; a bigger answer is not an update.
  static constexpr std::size_t kMaxDownloadBytes = 512u << 20;
  // The service's answer is a small JSON record.
  static constexpr std::size_t kMaxCheckBytes = 1u << 20;

  Updater(UpdaterSettings settings, std::string current_version, std::string target, std::string arch,
          std::shared_ptr<HttpTransport> transport, InstallerRunner installer);

  // The update address with its placeholders filled.
  std::string check_url() const;
  // An offer when the service names a newer version; nothing otherwise.
  Result<std::optional<UpdateOffer>, std::string> check() const;
  // Reads the service's answer (exposed for tests).
  Result<std::optional<UpdateOffer>, std::string> read_answer(const HttpResponse& response) const;
  // Downloads and verifies; the bytes are returned only when the signature holds.
  // cancel, when given, stops a running download once it turns true.
  Result<std::vector<std::uint8_t>, std::string> download(const UpdateOffer& offer, const DownloadProgress& progress,
                                                          const std::atomic<bool>* cancel = nullptr) const;
  // Verifies again, writes the file and starts the installer. Refuses while another install runs.
  Result<Unit, std::string> install(const UpdateOffer& offer, const std::vector<std::uint8_t>& bytes);

  Result<Unit, std::string> verify(const UpdateOffer& offer, std::span<const std::uint8_t> bytes) const;

 private:
  UpdaterSettings settings_;
  std::string current_version_;
  std::string target_;
  std::string arch_;
  std::shared_ptr<HttpTransport> transport_;
  InstallerRunner installer_;
  // Shared with the thread that waits for a started installer, which may outlive the updater.
  std::shared_ptr<std::atomic<bool>> installing_ = std::make_shared<std::atomic<bool>>(false);
};

// The desktop installer runner: makes the file executable and starts it, without a shell, with
// "--mode=<mode>"; the answer waits for the process and reaps it.
Result<WaitForInstaller, std::string> run_installer_process(const std::filesystem::path& file, const std::string& mode);

}  // namespace tavro::shell
