/*
 * Asks the update service for a newer version, downloads it and starts its installer. check()
 * turns the answer into an offer, download() fetches the offered file, and install() writes it to
 * a new temporary folder and runs it. The last two both go through verify(), which refuses bytes
 * whose signature or signed version does not match. One install runs at a time: install() claims a
 * shared flag, which the guard clears on failure and the waiting thread clears once the installer
 * has ended.
 */
#include "app/shell/core/updater.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/shell/core/url_parts.hpp"
#include "app/shell/core/version_order.hpp"
#include "core/support/white_space.hpp"

// POSIX leaves this declaration to the program; the installer is started with the shell's own
// environment.
extern char** environ;

namespace tavro::shell {

namespace {

// The search goes on behind the inserted text, so a value that contains the placeholder is not
// replaced again and the loop ends.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string text_member(const Json& record, const char* key) {
  auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Clears the install flag and removes the update folder when an install attempt ends, however it
// ends, unless it was handed on to the thread that waits for the installer.
struct InstallGuard {
  // Shared with the waiting thread, which may outlive the Updater.
  std::shared_ptr<std::atomic<bool>> flag;
  std::filesystem::path folder;
  bool handed_on = false;
  ~InstallGuard() {
    if (handed_on) return;
    std::error_code ignored;
    // The folder is empty until mkdtemp has succeeded, and then only the flag is cleared. The
    // error_code overload keeps the destructor from throwing.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    *flag = false;
  }
};

// The signed version: the value of the "version:" field of the trusted comment.
std::string signed_version(const std::string& trusted_comment) {
  // "version:" is 8 characters long, so "version:1.2.0" gives "1.2.0". The first such field
  // counts, and without one the result is empty.
  for (std::string_view field : split_at_white_space(trusted_comment))
    if (field.starts_with("version:")) return std::string(field.substr(8));
  return {};
}

}  // namespace

Updater::Updater(UpdaterSettings settings, std::string current_version, std::string target, std::string arch,
                 std::shared_ptr<HttpTransport> transport, InstallerRunner installer)
    : settings_(std::move(settings)),
      current_version_(std::move(current_version)),
      target_(std::move(target)),
      arch_(std::move(arch)),
      transport_(std::move(transport)),
      installer_(std::move(installer)) {}

std::string Updater::check_url() const {
  std::string url = settings_.endpoint;
  replace_all(url, "{{target}}", target_);
  replace_all(url, "{{arch}}", arch_);
  replace_all(url, "{{current_version}}", current_version_);
  return url;
}

// An error means that the check failed; an empty optional means that it worked and there is
// nothing to install.
Result<std::optional<UpdateOffer>, std::string> Updater::check() const {
  auto host = parse_url(check_url());
  if (!host) return fail("update endpoint is not a valid address");
  HttpLimits limits;
  limits.max_body_bytes = kMaxCheckBytes;
  // The scope is built from the endpoint's own host, and the body limit is the one for checks, not
  // the one for downloads.
  HttpClient client(HttpScope(host->host), transport_, limits);
  auto response = client.send(HttpRequest{"GET", check_url(), {{"Accept", "application/json"}}, {}});
  if (!response) return fail(response.error());
  return read_answer(*response);
}

Result<std::optional<UpdateOffer>, std::string> Updater::read_answer(const HttpResponse& response) const {
  if (response.status == 204) return std::optional<UpdateOffer>();
  if (response.status != 200)
    return fail("update service answered with status " + std::to_string(response.status));
  auto parsed = parse_json_strict(std::string_view(reinterpret_cast<const char*>(response.body.data()),
                                                   response.body.size()));
  if (!parsed || !parsed->is_object()) return fail(std::string("update answer is not a JSON record"));
  const Json& answer = *parsed;

  UpdateOffer offer;
  offer.version = text_member(answer, "version");
  // The offered version must be newer than the running one. An equal or older one counts as no
  // update, and one that cannot be compared is an error.
  auto order = compare_versions(offer.version, current_version_);
  if (!order) return fail("update answer has no valid version: " + offer.version);
  if (*order <= 0) return std::optional<UpdateOffer>();

  // With a platforms record the address and signature come from the entry for this system, such as
  // "linux-x86_64", and a missing entry is an error. Without one they are read from the answer
  // itself.
  const Json* download = &answer;
  auto platforms = answer.find("platforms");
  if (platforms != answer.end() && platforms->is_object()) {
    auto entry = platforms->find(target_ + "-" + arch_);
    if (entry == platforms->end() || !entry->is_object())
      return fail("update answer has no download for " + target_ + "-" + arch_);
    download = &*entry;
  }
  offer.url = text_member(*download, "url");
  offer.signature = text_member(*download, "signature");
  if (offer.url.empty() || offer.signature.empty())
    return fail(std::string("update answer has no download address or signature"));
  if (!HttpScope::any_https_host().allows(offer.url)) return fail("update download is not HTTPS: " + offer.url);
  offer.current_version = current_version_;
  offer.date = text_member(answer, "pub_date");
  offer.notes = text_member(answer, "notes");
  offer.raw = answer;
  return std::optional<UpdateOffer>(std::move(offer));
}

// The signature is checked against the configured key first, since the version is read from the
// comment that this check returns.
Result<Unit, std::string> Updater::verify(const UpdateOffer& offer, std::span<const std::uint8_t> bytes) const {
  auto key = parse_minisign_public_key(settings_.public_key);
  if (!key) return fail(key.error());
  auto comment = verify_minisign(*key, offer.signature, bytes);
  if (!comment) return fail(comment.error());
  // Otherwise an older signed installer could be offered again under a newer label.
  const std::string version = signed_version(*comment);
  if (version != offer.version) return fail("signed version '" + version + "' is not the offered " + offer.version);
  return Unit{};
}

Result<std::vector<std::uint8_t>, std::string> Updater::download(const UpdateOffer& offer,
                                                                 const DownloadProgress& progress,
                                                                 const std::atomic<bool>* cancel) const {
  HttpLimits limits;
  limits.cancel = cancel;
  limits.max_body_bytes = kMaxDownloadBytes;
  // 30 * 60 seconds allow half an hour for the whole download.
  limits.total_timeout = std::chrono::seconds(30 * 60);
  bool started = false;
  limits.on_progress = [&](std::size_t piece, std::size_t total) {
    // The first piece triggers started() once, before its own progress call.
    if (!started && progress.started) progress.started(total);
    started = true;
    if (progress.progress) progress.progress(piece);
  };
  HttpClient client(HttpScope::any_https_host(), transport_, limits);
  auto response = client.send(HttpRequest{"GET", offer.url, {}, {}});
  if (!response) return fail(response.error());
  if (response->status != 200) return fail("update download answered with status " + std::to_string(response->status));
  // If no piece was reported, started() is still called, so a listener sees it before finished().
  if (!started && progress.started) progress.started(response->body.size());
  auto verified = verify(offer, response->body);
  if (!verified) return fail("update signature refused: " + verified.error());
  // Reported only after the signature has passed, so a refused file ends with an error and no
  // finished().
  if (progress.finished) progress.finished();
  return std::move(response->body);
}

Result<Unit, std::string> Updater::install(const UpdateOffer& offer, const std::vector<std::uint8_t>& bytes) {
  // Tested again here, because install() takes whatever offer it is given and must not replace the
  // running version with an equal or older one.
  auto order = compare_versions(offer.version, current_version_);
  if (!order || *order <= 0) return fail("refusing to install version " + offer.version + " over " + current_version_);
  bool expected = false;
  // Test and claim are one atomic step. The guard is made after it, so a refused second install
  // does not clear the flag of the first.
  if (!installing_->compare_exchange_strong(expected, true)) return fail(std::string("an install is already running"));
  InstallGuard guard{installing_};

  // The bytes may have been kept since an earlier download, so they are verified again right
  // before use.
  auto verified = verify(offer, bytes);
  if (!verified) return fail("update signature refused: " + verified.error());

  // mkdtemp replaces the X characters in place and creates the folder for this user alone, so the
  // text must be a writable array.
  char pattern[] = "/tmp/tavro2d-update-XXXXXX";
  if (!mkdtemp(pattern)) return fail(std::string("cannot create the update folder: ") + std::strerror(errno));
  guard.folder = pattern;
  std::filesystem::path file = guard.folder / "installer";
  {
    // The inner block closes the file before the installer starts; Linux refuses to run a file
    // that is still open for writing.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return fail(std::string("cannot write the update file"));
  }
  auto started = installer_(file, settings_.install_mode);
  if (!started) return fail(started.error());
  // One waiter at most, as there is one install at a time.
  guard.handed_on = true;
  // Waiting here would hold the caller until the installer ends. The thread owns copies of all it
  // needs, removes the folder and only then clears the flag, so the next install starts after the
  // cleanup.
  std::thread([wait = std::move(*started), flag = installing_, folder = guard.folder] {
    if (wait) wait();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    *flag = false;
  }).detach();
  return Unit{};
}

// Starts the file as a child process and returns a function that waits for its end. That function
// must be called once, or the ended child stays in the process table.
Result<WaitForInstaller, std::string> run_installer_process(const std::filesystem::path& file, const std::string& mode) {
  if (chmod(file.c_str(), 0700) != 0) return fail(std::string("cannot mark the installer executable: ") + std::strerror(errno));
  std::string program = file.string();
  std::string mode_argument = "--mode=" + mode;
  // argv needs writable text, so both strings are kept as locals that live until posix_spawn
  // returns.
  char* argv[] = {program.data(), mode_argument.data(), nullptr};
  pid_t pid = 0;
  int status = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  // posix_spawn returns the error number itself and need not set errno.
  if (status != 0) return fail(std::string("cannot start the installer: ") + std::strerror(status));
  return WaitForInstaller([pid] {
    int ended = 0;
    // A signal can interrupt the wait, which is then repeated; any other failure ends it. The exit
    // status is not passed on.
    while (waitpid(pid, &ended, 0) < 0 && errno == EINTR) {
    }
  });
}

}  // namespace tavro::shell
