// Canonical paths: links, "." and ".." resolved, relative paths made
// absolute against the current directory, and the errors of a missing
// component and of a NUL byte.
#include "platform/path.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

// Builds a fresh tree for each test: dir/file.txt, a link to that file and a dirlink to dir, all
// under root_.
class RealpathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TMPDIR");
    // The process id separates concurrent runs. Tests within one process reuse the name, so
    // TearDown has to remove the directory before the next SetUp, whose mkdir fails if it still
    // exists.
    std::string base = std::string(dir != nullptr ? dir : "/tmp") + "/zk_path_test_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0) << base;
    // The temporary directory may itself sit behind a link.
    root_ = realpath(base).value();
    ASSERT_EQ(::mkdir((root_ + "/dir").c_str(), 0700), 0);
    std::ofstream(root_ + "/dir/file.txt") << "x";
    // A relative link target is resolved from the directory that holds the link, here root_, and
    // not from the current directory.
    ASSERT_EQ(::symlink("dir/file.txt", (root_ + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("dir", (root_ + "/dirlink").c_str()), 0);
  }
  void TearDown() override {
    // Removing a link leaves its target alone. Directories go last, since rmdir accepts only empty
    // ones.
    std::remove((root_ + "/dirlink").c_str());
    std::remove((root_ + "/link").c_str());
    std::remove((root_ + "/dir/file.txt").c_str());
    ::rmdir((root_ + "/dir").c_str());
    ::rmdir(root_.c_str());
  }
  // Already canonical, so expected results can be built by appending to it and compared as plain
  // strings.
  std::string root_;
};

TEST_F(RealpathTest, ResolvesLinksAndDotComponents) {
  const std::string want = root_ + "/dir/file.txt";
  const std::string inputs[] = {
      want,
      root_ + "/link",
      root_ + "/dirlink/file.txt",
      root_ + "//dir/./file.txt",
      root_ + "/dir/../dir/file.txt",
  };
  for (const std::string& input : inputs) {
    Result<std::string, IoError> resolved = realpath(input);
    ASSERT_TRUE(resolved.ok()) << input << ": " << resolved.error().display();
    EXPECT_EQ(resolved.value(), want) << "for " << input;
  }
}

TEST_F(RealpathTest, RelativePathIsResolvedFromTheCurrentDirectory) {
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir((root_ + "/dir").c_str()), 0);
  Result<std::string, IoError> resolved = realpath("file.txt");
  Result<std::string, IoError> here = realpath(".");
  // The current directory belongs to the whole process, so it is restored before the checks on the
  // results, which could end the test early.
  ASSERT_EQ(::chdir(previous), 0);
  ASSERT_TRUE(resolved.ok()) << resolved.error().display();
  EXPECT_EQ(resolved.value(), root_ + "/dir/file.txt");
  EXPECT_EQ(here.value(), root_ + "/dir");
}

TEST_F(RealpathTest, MissingComponentIsNotFound) {
  // The empty string is included because it counts as a missing path, not as the current
  // directory.
  for (const std::string& input : {root_ + "/missing", root_ + "/missing/file.txt", std::string()}) {
    Result<std::string, IoError> resolved = realpath(input);
    ASSERT_FALSE(resolved.ok()) << "expected an error for '" << input << "', got " << resolved.value();
    EXPECT_EQ(resolved.error().kind(), IoErrorKind::NotFound) << input;
  }
}

TEST_F(RealpathTest, FileUsedAsDirectoryFails) {
  // The file exists but is no directory, so the error differs from that of a missing component.
  Result<std::string, IoError> resolved = realpath(root_ + "/dir/file.txt/x");
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().display(), "Not a directory (os error 20)");
}

TEST(Realpath, NameWithNulIsInvalid) {
  // The explicit length of 4 keeps the NUL and the b; without it the view would end after "/a".
  Result<std::string, IoError> resolved = realpath(std::string_view("/a\0b", 4));
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().kind(), IoErrorKind::InvalidData);
}

}  // namespace
}  // namespace zk::platform
