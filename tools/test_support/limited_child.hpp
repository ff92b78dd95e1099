#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::test_support {

// What a child process used, read when it ended.
struct ChildUsage {
  bool exited = false;     // it returned from main or called exit
  int exit_code = -1;
  int signal = 0;          // the signal that ended it, when it did not exit
  double cpu_seconds = 0;  // user and system time, which a loaded machine does not stretch
  std::uint64_t peak_rss_bytes = 0;
};

// A program run as a child process that reads one line per request and answers each with one line.
// Its address space is limited to memory_limit plus room for what threads and allocators reserve
// without using, except in sanitizer builds, which reserve terabytes; the peak resident size
// in the usage says what it really used.
class LimitedChild {
 public:
  LimitedChild(const std::filesystem::path& program, std::uint64_t memory_limit);
  ~LimitedChild();
  LimitedChild(const LimitedChild&) = delete;
  LimitedChild& operator=(const LimitedChild&) = delete;

  bool running() const { return pid_ > 0 && input_ != nullptr && output_ != nullptr; }
  // Writes the line and waits for the answer line, which stays valid until the next call; nothing
  // when the child ended first.
  std::optional<std::string_view> ask(const std::string& line);
  // Closes the child's input and waits for it to end.
  ChildUsage finish();

 private:
  pid_t pid_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  std::optional<ChildUsage> usage_;
  // The answer line, kept from answer to answer: answers of hundreds of megabytes would otherwise
  // be copied into fresh pages each time, which costs seconds where page faults are dear.
  char* line_ = nullptr;
  std::size_t line_capacity_ = 0;
};

}  // namespace tavro::test_support
