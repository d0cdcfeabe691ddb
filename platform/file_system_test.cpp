// Metadata and listings against the file system itself: the four kinds
// (regular, directory, link, and FIFO or socket as "other"), stat against
// lstat on a link, device and inode numbers equal to those `stat(1)` prints,
// listing records with their kinds and paths, and the errors of missing
// paths.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "platform/metadata.h"
#include "platform/testing/scratch_directory.h"

namespace zk::platform {
namespace {

// Gives each test a directory with one entry of every kind: "file", "dir", "link", "fifo" and
// "socket", reached through root_. A failed ASSERT in SetUp keeps the test body from running on a
// half-built directory.
class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.write_file("file", "12345"));
    ASSERT_TRUE(scratch_.make_directory("dir"));
    // The relative target resolves from the directory that holds the link, so this points at the
    // sibling "dir".
    ASSERT_TRUE(scratch_.make_symlink("dir", "link"));
    ASSERT_TRUE(scratch_.make_fifo("fifo"));
    ASSERT_TRUE(scratch_.make_socket("socket"));
    root_ = scratch_.path();
  }

  // The test's name is part of the directory name, which keeps tests apart. current_test_info() is
  // set at this point because gtest constructs the fixture while its test is current.
  testing::ScratchDirectory scratch_{std::string("fs_test_") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::string root_;
};

TEST_F(FileSystemTest, KindsFollowingAndNotFollowingLinks) {
  // `followed` is the kind expected when links are followed, `own` the kind of the entry itself.
  // They differ just for "link": Directory against Symlink.
  struct Row {
    const char* name;
    FileKind followed;
    FileKind own;
  };
  const Row rows[] = {
      {"file", FileKind::Regular, FileKind::Regular},  {"dir", FileKind::Directory, FileKind::Directory},
      {"link", FileKind::Directory, FileKind::Symlink}, {"fifo", FileKind::Other, FileKind::Other},
      {"socket", FileKind::Other, FileKind::Other},
  };
  for (const Row& row : rows) {
    const std::string path = root_ + "/" + row.name;
    Result<Metadata, IoError> followed = metadata_of_path(path);
    // ASSERT rather than EXPECT, because the next line takes value(), which exists only on
    // success.
    ASSERT_TRUE(followed.ok()) << path << ": " << followed.error().display();
    EXPECT_EQ(followed.value().kind, row.followed) << path;
    Result<Metadata, IoError> own = symlink_metadata_of_path(path);
    ASSERT_TRUE(own.ok()) << path;
    EXPECT_EQ(own.value().kind, row.own) << path;
  }
  // SetUp wrote "12345", so the size is 5 bytes.
  EXPECT_EQ(metadata_of_path(root_ + "/file").value().size, 5u);
}

TEST_F(FileSystemTest, DeviceAndInodeAgreeWithStatCommand) {
  const std::string path = root_ + "/file";
  const std::string out = root_ + "/stat.out";
  // %d and %i print the device and inode in decimal with a space between, which the two stream
  // extractions below rely on. The inner single quotes keep the shell from splitting a path that
  // contains spaces.
  ASSERT_EQ(std::system(("stat -c '%d %i' '" + path + "' > '" + out + "'").c_str()), 0);
  std::uint64_t device = 0, inode = 0;
  std::ifstream(out) >> device >> inode;
  const Metadata metadata = metadata_of_path(path).value();
  EXPECT_EQ(metadata.device, device);
  EXPECT_EQ(metadata.inode, inode);
  // SetUp has just written the file, so its modification time lies well after the epoch.
  EXPECT_GT(metadata.modified.seconds, 0);
}

TEST_F(FileSystemTest, MetadataAtADirectoryDescriptor) {
  Result<DirectoryListing, IoError> listing = DirectoryListing::open(root_);
  ASSERT_TRUE(listing.ok());
  // The names below are bare because they resolve against this descriptor, not the working
  // directory. `listing` stays in scope while the descriptor is used.
  const int fd = listing.value().descriptor();
  // The last argument chooses whether a link is followed: false reports the link itself, true the
  // directory it points at.
  EXPECT_EQ(metadata_at(fd, "link", false).value().kind, FileKind::Symlink);
  EXPECT_EQ(metadata_at(fd, "link", true).value().kind, FileKind::Directory);
  EXPECT_EQ(metadata_at(fd, "missing", false).error().kind(), IoErrorKind::NotFound);
}

TEST_F(FileSystemTest, ListingGivesEveryEntryWithItsKindButNoDots) {
  Result<DirectoryListing, IoError> opened = DirectoryListing::open(root_);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  DirectoryListing listing = std::move(opened).value();
  // Directory order is not fixed, so records are gathered by name and compared as a whole. A "."
  // or ".." record would add a key and break the equality.
  std::map<std::string, FileKind> seen;
  while (auto record = listing.next()) {
    // Two layers: an empty optional ends the loop, while a record holding an error is a failed
    // read and stops the test.
    ASSERT_TRUE(record->ok()) << record->error().display();
    const DirectoryRecord& r = record->value();
    EXPECT_EQ(r.path, root_ + "/" + std::string(r.name()));
    // The inode is that of the entry, so the lookup must not follow links: for "link", following
    // would give the inode of "dir".
    EXPECT_EQ(r.inode, symlink_metadata_of_path(r.path).value().inode) << r.path;
    seen[std::string(r.name())] = r.kind;
  }
  const std::map<std::string, FileKind> expected = {{"file", FileKind::Regular}, {"dir", FileKind::Directory},
                                                     {"link", FileKind::Symlink}, {"fifo", FileKind::Other},
                                                     {"socket", FileKind::Other}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(listing.next().has_value()) << "the listing stays at its end";
}

TEST_F(FileSystemTest, ListingPathsDoNotDoubleATrailingSlash) {
  // Plain joining with "/" would turn a root of "/x/" into "/x//file".
  DirectoryListing listing = DirectoryListing::open(root_ + "/").value();
  while (auto record = listing.next()) {
    EXPECT_EQ(record->value().path.find("//"), std::string::npos) << record->value().path;
  }
}

TEST_F(FileSystemTest, MissingPathsAndNonDirectoriesFail) {
  const std::string missing = root_ + "/missing";
  // The exact texts pin the C library's wording and the Linux numbers: ENOENT is 2 and ENOTDIR,
  // below, is 20.
  EXPECT_EQ(metadata_of_path(missing).error().display(), "No such file or directory (os error 2)");
  EXPECT_EQ(symlink_metadata_of_path(missing).error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(DirectoryListing::open(missing).error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(DirectoryListing::open(root_ + "/file").error().display(), "Not a directory (os error 20)");
  // The length is given because a view built from the literal alone would stop at the NUL and name
  // just "a".
  EXPECT_EQ(metadata_of_path(std::string_view("a\0b", 3)).error().kind(), IoErrorKind::InvalidData);
}

TEST(CurrentDirectory, IsTheProcessDirectory) {
  Result<std::string, IoError> current = current_directory();
  ASSERT_TRUE(current.ok());
  ASSERT_FALSE(current.value().empty());
  EXPECT_EQ(current.value()[0], '/');
  // The two paths are spelled differently, so the directories are compared by inode rather than by
  // text.
  EXPECT_EQ(metadata_of_path(current.value()).value().inode, metadata_of_path(".").value().inode);
}

}  // namespace
}  // namespace zk::platform
