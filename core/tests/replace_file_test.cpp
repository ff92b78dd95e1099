#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/support/byte_view.hpp"
#include "core/support/replace_file.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ReplaceFile, NewContentReplacesTheOldAndLeavesNothingBeside) {
  fixtures::ScratchDir dir;
  const auto target = dir.write("out.pdf", std::string_view("old"));
  ASSERT_TRUE(replace_file(target, bytes_of("new content")));
  EXPECT_EQ(read_text(target), "new content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  ASSERT_TRUE(replace_file(dir.path() / "fresh.pdf", bytes_of("x")));
  EXPECT_EQ(read_text(dir.path() / "fresh.pdf"), "x");
}

// What a process killed mid-write left goes at the next write of the target; a running process's
// temporary and other files stay.
TEST(ReplaceFile, RemovesTemporariesOfProcessesThatDied) {
  fixtures::ScratchDir dir;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = "out.pdf.tmp-" + std::to_string(child) + "-0";
  const std::string running = "out.pdf.tmp-" + std::to_string(::getpid()) + "-999999";
  for (const std::string& name : {dead, running, std::string("out.pdf.tmp-notes"), std::string("other.pdf.tmp-1-0")}) {
    dir.write(name, std::string_view("left"));
  }
  ASSERT_TRUE(replace_file(dir.path() / "out.pdf", bytes_of("x")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / dead));
  for (const char* kept : {"out.pdf", "out.pdf.tmp-notes", "other.pdf.tmp-1-0"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() / kept)) << kept;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / running));
}

TEST(ReplaceFile, FailedWriteKeepsThePreviousFile) {
  fixtures::ScratchDir dir;
  const auto missing_folder = replace_file(dir.path() / "none" / "out.pdf", bytes_of("x"));
  ASSERT_FALSE(missing_folder);
  EXPECT_FALSE(missing_folder.error().empty());
  // A directory standing at the target cannot be replaced by a file: the rename fails.
  std::filesystem::create_directory(dir.path() / "taken");
  std::ofstream(dir.path() / "taken" / "keep.txt") << "kept";
  EXPECT_FALSE(replace_file(dir.path() / "taken", bytes_of("x")));
  EXPECT_EQ(read_text(dir.path() / "taken" / "keep.txt"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tavro
