#include "tools/test_support/limited_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace tavro::test_support {
namespace {

// Address space reserved but not touched: thread stacks, malloc arenas, the thread pools.
constexpr std::uint64_t kReservedSlack = std::uint64_t{2} << 30;

// The sanitizers reserve terabytes of shadow memory at start, which no limit could leave room for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

// Answers run to hundreds of megabytes: read through the default 4 KiB buffer and 64 KiB pipe, each
// takes hundreds of thousands of reads and hand-overs between the two processes.
constexpr int kAnswerPipeBytes = 1 << 20;
constexpr std::size_t kAnswerBufferBytes = std::size_t{1} << 20;

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

}  // namespace

LimitedChild::LimitedChild(const std::filesystem::path& program, std::uint64_t memory_limit) {
  int to_child[2], from_child[2];
  if (::pipe(to_child) != 0) return;
  if (::pipe(from_child) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    if (kLimitAddressSpace) {
      const rlimit limit{memory_limit + kReservedSlack, memory_limit + kReservedSlack};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::close(to_child[0]);
    ::close(to_child[1]);
    ::close(from_child[0]);
    ::close(from_child[1]);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  ::fcntl(from_child[0], F_SETPIPE_SZ, kAnswerPipeBytes);  // a smaller pipe only costs time
  if (pid_ < 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    return;
  }
  // A child that dies must fail the request, not end the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  input_ = ::fdopen(to_child[1], "w");
  output_ = ::fdopen(from_child[0], "r");
  if (output_ != nullptr) std::setvbuf(output_, nullptr, _IOFBF, kAnswerBufferBytes);
}

LimitedChild::~LimitedChild() {
  if (pid_ > 0 && !usage_) {
    ::kill(pid_, SIGKILL);
    finish();
  }
  std::free(line_);
}

std::optional<std::string_view> LimitedChild::ask(const std::string& line) {
  if (!running()) return std::nullopt;
  if (std::fputs(line.c_str(), input_) == EOF || std::fputc('\n', input_) == EOF || std::fflush(input_) != 0) {
    return std::nullopt;
  }
  const ssize_t length = ::getline(&line_, &line_capacity_, output_);
  if (length <= 0) return std::nullopt;
  return std::string_view(line_, line_[length - 1] == '\n' ? length - 1 : length);
}

ChildUsage LimitedChild::finish() {
  if (usage_) return *usage_;
  if (input_ != nullptr) std::fclose(input_);
  input_ = nullptr;
  ChildUsage usage;
  int status = 0;
  rusage used{};
  if (pid_ > 0 && ::wait4(pid_, &status, 0, &used) == pid_) {
    usage.exited = WIFEXITED(status);
    usage.exit_code = usage.exited ? WEXITSTATUS(status) : -1;
    usage.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    usage.cpu_seconds = seconds(used.ru_utime) + seconds(used.ru_stime);
    usage.peak_rss_bytes = static_cast<std::uint64_t>(used.ru_maxrss) * 1024;
  }
  if (output_ != nullptr) std::fclose(output_);
  output_ = nullptr;
  usage_ = usage;
  return usage;
}

}  // namespace tavro::test_support
