/*
 * Builds small trees of files, folders and symbolic links in a scratch folder, runs
 * scan_folder_for_documents over them and compares the paths found. The fixture's touch makes a
 * file along with its parent folders, and scan strips the root so that expectations stay relative.
 * The cases cover which names count, the sort order, the depth limit, links, virtual file systems
 * and the error messages.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/scan/folder_scan.hpp"
#include "tools/fixtures/scratch_dir.hpp"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;

class FolderScan : public ::testing::Test {
 protected:
  void touch(const fs::path& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  std::vector<std::string> scan() {
    auto found = scan_folder_for_documents(root_.string());
    EXPECT_TRUE(found) << found.error();
    std::vector<std::string> relative;
    // The extra 1 skips the slash after the root: with root /tmp/x, the path /tmp/x/a.pdf becomes
    // a.pdf. The order of the scan is kept.
    for (const std::string& path : *found) relative.push_back(path.substr(root_.string().size() + 1));
    return relative;
  }
  fixtures::ScratchDir scratch_;
  const fs::path root_ = scratch_.path();
};

TEST_F(FolderScan, KeepsDrawingFilesAndSortsIgnoringCase) {
  // Extensions match in any case, and the last one decides, so f.dwf.bak is out. A leading dot
  // hides a file but not a folder: g/.h/i.pdf is found while g/.h.pdf is not.
  for (const char* name : {"A.DWF", "b.dwfx", "C.Pdf", "d.dwg", ".e.dwf", "f.dwf.bak", "g/.h/i.pdf", "g/.h.pdf"}) {
    touch(name);
  }
  EXPECT_EQ(scan(), (std::vector<std::string>{"A.DWF", "b.dwfx", "C.Pdf", "g/.h/i.pdf"}));
}

TEST_F(FolderScan, SortsByWholeLowerCasePath) {
  for (const char* name : {"b.dwf", "A.dwf", "a.dwfx", "a/z.dwf", "0.pdf"}) touch(name);
  // The slash sorts as a plain character, just after the dot, so a.dwfx comes before a/z.dwf.
  // Folders are not grouped apart from files.
  EXPECT_EQ(scan(), (std::vector<std::string>{"0.pdf", "A.dwf", "a.dwfx", "a/z.dwf", "b.dwf"}));
}

TEST_F(FolderScan, StopsAtTheDepthLimit) {
  fs::path deep;
  // Makes kMaxScanDepth - 1 nested folders, so a file inside the last one is itself at the limit.
  // The second file is one level deeper and must be missed.
  for (int level = 1; level < kMaxScanDepth; ++level) deep /= "d";
  touch(deep / "at32.dwf");
  touch(deep / "d" / "at33.dwf");
  const auto found = scan();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].ends_with("at32.dwf"));
}

TEST_F(FolderScan, FollowsLinksAndEndsLinkLoops) {
  touch("sub/plan.dwf");
  fs::create_directory_symlink(root_ / "sub", root_ / "sub" / "loop");
  fs::create_symlink(root_ / "sub" / "plan.dwf", root_ / "link.dwf");
  fs::create_symlink(root_ / "missing.dwf", root_ / "broken.dwf");
  const auto found = scan();
  // A linked file is listed under the link's own name beside its target, unlike folders, which
  // count once. A link to nothing is left out.
  EXPECT_NE(std::find(found.begin(), found.end(), "link.dwf"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "sub/plan.dwf"), found.end());
  EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const std::string& p) { return p.find("broken") != std::string::npos; }), 0);
}

// A folder counts once, by device and inode, whichever of its paths the walk meets first.
TEST_F(FolderScan, ListsAFolderReachedThroughSeveralLinksOnce) {
  touch("real/plan.dwf");
  fs::create_directory_symlink(root_ / "real", root_ / "alias");
  fs::create_directory_symlink(root_ / "real", root_ / "zlink");
  const auto found = scan();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0] == "alias/plan.dwf" || found[0] == "real/plan.dwf" || found[0] == "zlink/plan.dwf") << found[0];
}

// proc, sys and dev hold views of the system, whose magic links reach the whole tree again and again.
TEST_F(FolderScan, DoesNotEnterVirtualFileSystems) {
  touch("plan.dwf");
  for (const char* system : {"/proc", "/sys", "/dev"}) {
    if (fs::is_directory(system)) fs::create_directory_symlink(system, root_ / fs::path(system).filename());
  }
  EXPECT_EQ(scan(), (std::vector<std::string>{"plan.dwf"}));
  if (fs::is_directory("/proc/self")) EXPECT_TRUE(scan_folder_for_documents("/proc").value().empty());
}

// Each folder links twice to the next: no cycle, but 2^24 paths. The walk ends within its budget.
TEST_F(FolderScan, LinkFanOutEndsWithinTheBudget) {
  constexpr int kLevels = 24;
  for (int level = 0; level < kLevels; ++level) fs::create_directories(root_ / ("f" + std::to_string(level)));
  for (int level = 0; level + 1 < kLevels; ++level) {
    for (const char* link : {"a", "b"}) {
      fs::create_directory_symlink(root_ / ("f" + std::to_string(level + 1)), root_ / ("f" + std::to_string(level)) / link);
    }
  }
  touch("f" + std::to_string(kLevels - 1) + "/last.pdf");
  // The path of last.pdf is not checked, since its folder can be reached directly or through the
  // links.
  EXPECT_FALSE(scan().empty());
}

TEST(FolderScanErrors, NamesTheFolderAsPassed) {
  EXPECT_EQ(scan_folder_for_documents("/no/such/folder").error(), "Pasta não encontrada: /no/such/folder");
  EXPECT_EQ(scan_folder_for_documents("/etc/hostname").error(), "Não é uma pasta: /etc/hostname");
  EXPECT_TRUE(scan_folder_for_documents("/proc/self/fdinfo"));
  // The explicit length keeps the zero byte. Read as a C string this would end at /tmp, a folder
  // that exists, so the error shows that the whole name is used.
  const std::string with_nul("/tmp\0x", 6);
  EXPECT_EQ(scan_folder_for_documents(with_nul).error(), "Pasta não encontrada: " + with_nul);
}

}  // namespace
}  // namespace tavro::app
