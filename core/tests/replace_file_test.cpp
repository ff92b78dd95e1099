/*
 * Replaces real files inside a scratch directory through replace_file and replace_file_streamed,
 * then checks what is on disk. The usual path is to put an old file in place, replace it, read it
 * back with read_text and count the directory's entries, so that a leftover temporary shows as one
 * entry too many. Around that the tests cover what must outlive a replacement (permission bits,
 * symbolic and hard links) and what a refused one must leave alone. They rely on POSIX calls such
 * as fork and chmod.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string, so
// a missing file shows up as a mismatch in content.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ReplaceFile, NewContentReplacesTheOldAndLeavesNothingBeside) {
  fixtures::ScratchDir dir;
  const auto target = dir.write("out.pdf", std::string_view("old"));
  ASSERT_TRUE(replace_file(target, bytes_of("new content")));
  EXPECT_EQ(read_text(target), "new content");
  // A default directory_iterator is the end iterator, so the distance is the number of entries: 1
  // means out.pdf alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  ASSERT_TRUE(replace_file(dir.path() / "fresh.pdf", bytes_of("x")));
  EXPECT_EQ(read_text(dir.path() / "fresh.pdf"), "x");
}

// What a process killed mid-write left goes at the next write of the target; a running process's
// temporary and other files stay.
TEST(ReplaceFile, RemovesTemporariesOfProcessesThatDied) {
  fixtures::ScratchDir dir;
  // The child ends at once through _exit, which skips the exit handlers and stream buffers copied
  // from the test process. Once waitpid has reaped it, its pid names a process that ran and is
  // gone.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = ".tmp-" + std::to_string(child) + "-0";
  const std::string dead_writers = dead + ".a1B2c3";  // what a writer made beside its temporary
  const std::string running = ".tmp-" + std::to_string(::getpid()) + "-999999";
  // The last two names are near misses: one has no pid after .tmp-, the other carries the dead pid
  // but does not begin with .tmp-.
  for (const std::string& name : {dead, dead_writers, running, std::string(".tmp-notes"), std::string("a.tmp-" + std::to_string(child) + "-0")}) {
    dir.write(name, std::string_view("left"));
  }
  ASSERT_TRUE(replace_file(dir.path() / "out.pdf", bytes_of("x")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / dead));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / dead_writers));
  for (const std::string& kept : {std::string("out.pdf"), std::string(".tmp-notes"), "a.tmp-" + std::to_string(child) + "-0"}) {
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
  // The one entry is the directory taken itself, so neither failure left a temporary here.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A disk that fills while the content is streamed: the save says so, keeps the old file and leaves no
// temporary behind.
TEST(ReplaceFile, AStreamedWriteThatFailsGivesTheSystemsReason) {
  fixtures::ScratchDir dir;
  const auto target = dir.path() / "out.dwfx";
  std::ofstream(target) << "old";
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const auto saved = replace_file_streamed(target, "Erro ao gravar: ", [full](std::FILE* file) -> Result<Unit, std::string> {
    ::dup2(full, ::fileno(file));
    std::fputs("content", file);
    // The bytes sit in the stream's buffer until this flush sends them to /dev/full, where writing
    // fails with ENOSPC. The callback ignores that and returns success, so replace_file_streamed
    // has to notice the failure from the stream itself.
    std::fflush(file);
    return Unit{};
  });
  ::close(full);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), std::string("Erro ao gravar: ") + std::strerror(ENOSPC));
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

mode_t mode_of(const std::filesystem::path& path) {
  // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
  // The zeroed struct gives mode 0 when stat fails.
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(ReplaceFile, AReplacedFileKeepsItsPermissionsAndARefusedOneStaysAsItWas) {
  fixtures::ScratchDir dir;
  for (const mode_t mode : {0600, 0640, 0755}) {
    const auto target = dir.write("kept-" + std::to_string(mode), std::string_view("old"));
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(replace_file(target, bytes_of("new")));
    EXPECT_EQ(mode_of(target), mode);
    EXPECT_EQ(read_text(target), "new");
  }
  const auto read_only = dir.write("read-only.pdf", std::string_view("old"));
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  // A rename needs write permission on the folder, not on the file it replaces, so the refusal has
  // to come from looking at the target's own permissions.
  const auto refused = replace_file(read_only, bytes_of("new"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Permission denied");
  EXPECT_EQ(read_text(read_only), "old");
  EXPECT_EQ(mode_of(read_only), 0444u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);  // no temporary left
}

TEST(ReplaceFile, ASymbolicLinkKeepsLeadingToTheReplacedFile) {
  fixtures::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  const auto file = dir.write("real/plan.pdf", std::string_view("old"));
  // A relative link target is resolved from the link's own folder, so the chain runs
  // link-to-link.pdf, link.pdf, real/plan.pdf whatever the working directory is.
  std::filesystem::create_symlink("real/plan.pdf", dir.path() / "link.pdf");
  std::filesystem::create_symlink("link.pdf", dir.path() / "link-to-link.pdf");
  ASSERT_TRUE(replace_file(dir.path() / "link-to-link.pdf", bytes_of("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.pdf"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link-to-link.pdf"));
  EXPECT_EQ(read_text(file), "new");
  // A link to a file not there yet creates that file.
  std::filesystem::create_symlink("real/fresh.pdf", dir.path() / "dangling.pdf");
  ASSERT_TRUE(replace_file(dir.path() / "dangling.pdf", bytes_of("x")));
  EXPECT_EQ(read_text(dir.path() / "real" / "fresh.pdf"), "x");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 2);
}

TEST(ReplaceFile, EveryHardLinkOfAReplacedFileShowsTheNewContent) {
  fixtures::ScratchDir dir;
  const auto file = dir.write("plan.pdf", std::string_view("old and longer"));
  std::filesystem::create_hard_link(file, dir.path() / "copy.pdf");
  ASSERT_TRUE(replace_file(file, bytes_of("new")));
  EXPECT_EQ(read_text(file), "new");
  EXPECT_EQ(read_text(dir.path() / "copy.pdf"), "new");
  // Renaming a new file over plan.pdf would leave copy.pdf with the old content and a count of 1.
  // The old text is longer than the new, so a tail left by writing in place without truncating
  // would show too.
  EXPECT_EQ(std::filesystem::hard_link_count(file), 2u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary left
}

TEST(ReplaceFile, TheLongestValidNameIsWrittenAndANameWithANulIsRefused) {
  fixtures::ScratchDir dir;
  // 251 + 4 = 255 bytes, the usual limit for one name, which leaves no room for a temporary named
  // after the target plus a suffix.
  const auto longest = dir.path() / (std::string(251, 'a') + ".pdf");
  ASSERT_TRUE(replace_file(longest, bytes_of("x")));
  EXPECT_EQ(read_text(longest), "x");
  // A system call would stop reading at the NUL and create x.pdf, a name the caller did not give.
  const std::string with_nul = (dir.path() / "x.pdf").string() + std::string(1, '\0') + ".evil";
  EXPECT_FALSE(replace_file(std::filesystem::path(with_nul), bytes_of("x")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.pdf"));
}

}  // namespace
}  // namespace tavro
