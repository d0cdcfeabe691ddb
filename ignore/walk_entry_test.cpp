// Walk entries against a real directory: standard input, a link to a
// directory from a listing and through a path, FIFOs and sockets as the
// third type, identities by device and inode (hard links, copies, stat(1),
// standard output redirected), the own-output test on a FIFO (which must not
// block), and the shapes of every error.
#include "ignore/walk_entry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

// Checks walk entries against files that exist on disk, so that listing types, inodes and metadata
// come from the real file system. The fixture lays out one small directory per test: a file, a
// hard link to it, a copy with the same bytes, a directory, a link to that directory, a FIFO and a
// socket. Tests take entries from listed(), from raw_from_path or from hand-made iterator records,
// then compare their answers with FileIdentity, with stat(1) or with known sizes. Standard input
// and the iterator's errors need no files and are tested without the fixture.
class WalkEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.write_file("file", "hello"));
    ASSERT_TRUE(scratch_.make_hard_link("file", "hard"));
    ASSERT_TRUE(scratch_.write_file("copy", "hello"));
    ASSERT_TRUE(scratch_.make_directory("dir"));
    ASSERT_TRUE(scratch_.make_symlink("dir", "link"));
    ASSERT_TRUE(scratch_.make_fifo("fifo"));
    ASSERT_TRUE(scratch_.make_socket("socket"));
    // Set last: a failed ASSERT above returns early and leaves root_ empty, but gtest then skips
    // the test body.
    root_ = scratch_.path();
  }

  // Reads the scratch directory once and keys its entries by bare name. They are Raw entries at
  // depth 1 that hold a type and an inode but no metadata, so metadata() has to read it.
  std::map<std::string, WalkEntry> listed() const {
    std::map<std::string, WalkEntry> entries;
    platform::DirectoryListing listing = platform::DirectoryListing::open(root_).value();
    while (auto record = listing.next()) {
      // The name is copied into its own string before the record is moved into the entry.
      const std::string name(record->value().name());
      entries.emplace(name, WalkEntry::raw_from_listing(1, std::move(*record).value()));
    }
    return entries;
  }

  // The running test's name goes into the prefix; gtest has it ready by the time it constructs the
  // fixture.
  platform::testing::ScratchDirectory scratch_{std::string("walk_entry_test_") +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::string root_;
};

TEST(WalkEntryStdin, HasNoPathTypeOrMetadata) {
  const WalkEntry entry = WalkEntry::stdin();
  EXPECT_TRUE(entry.is_stdin());
  EXPECT_EQ(entry.path(), "<stdin>");
  EXPECT_EQ(entry.path().size(), 7u);
  EXPECT_EQ(entry.depth(), 0u);
  EXPECT_FALSE(entry.file_type().has_value());
  EXPECT_FALSE(entry.is_dir());
  EXPECT_FALSE(entry.partial_error().has_value());
  auto metadata = entry.metadata();
  ASSERT_FALSE(metadata.ok());
  // The first "<stdin>" is the path of the WithPath wrapper, the second belongs to the message
  // itself.
  EXPECT_EQ(metadata.error().display(), "<stdin>: <stdin> has no metadata");
  EXPECT_EQ(metadata.error().kind(), IgnoreError::Kind::WithPath);
  EXPECT_EQ(metadata.error().inner()->kind(), IgnoreError::Kind::Io);
  // Standard input answers before any identity is compared or read, so the numbers given here do
  // not matter.
  EXPECT_FALSE(entry.is_own_output(FileIdentity{0, 0}).value());
}

TEST_F(WalkEntryTest, ListingTypesWithoutFollowing) {
  const std::map<std::string, WalkEntry> entries = listed();
  struct Row {
    const char* name;
    bool is_dir, is_symlink, is_file, is_other;
  };
  const Row rows[] = {
      {"file", false, false, true, false}, {"dir", true, false, false, false},  {"link", false, true, false, false},
      {"fifo", false, false, false, true}, {"socket", false, false, false, true},
  };
  for (const Row& row : rows) {
    const WalkEntry& entry = entries.at(row.name);
    EXPECT_EQ(entry.path(), root_ + "/" + row.name);
    EXPECT_EQ(entry.depth(), 1u);
    EXPECT_EQ(entry.is_dir(), row.is_dir) << row.name;
    EXPECT_EQ(entry.file_type()->is_symlink(), row.is_symlink) << row.name;
    EXPECT_EQ(entry.file_type()->is_regular_file(), row.is_file) << row.name;
    EXPECT_EQ(entry.file_type()->is_other(), row.is_other) << row.name;
    EXPECT_FALSE(entry.followed_link());
    // Metadata the listing did not carry is read on demand, of the entry itself.
    EXPECT_EQ(entry.metadata().value().kind, entry.file_type()->kind()) << row.name;
  }
  // "hello" is 5 bytes long.
  EXPECT_EQ(entries.at("file").metadata().value().size, 5u);
}

TEST_F(WalkEntryTest, LinkToDirectoryIsADirectoryThroughItsPath) {
  auto followed = WalkEntry::raw_from_path(2, root_ + "/link", true);
  ASSERT_TRUE(followed.ok()) << followed.error().display();
  EXPECT_TRUE(followed.value().is_dir());
  EXPECT_TRUE(followed.value().followed_link());
  EXPECT_EQ(followed.value().depth(), 2u);
  EXPECT_EQ(followed.value().metadata().value().kind, platform::FileKind::Directory);
  // The type is the target's even with follow false, because raw_from_path reads through links
  // either way; the flag is merely stored, and later decides how metadata() reads.
  auto root = WalkEntry::raw_from_path(0, root_ + "/link", false);
  EXPECT_TRUE(root.value().is_dir()) << "a root that links to a directory is walked as one";
}

// An entry as the recursive directory iterator gives it, without a listing
// inode.
platform::DirectoryTreeEntry iterator_entry(std::string path, std::uint64_t depth, platform::FileKind kind,
                                            bool followed_link = false,
                                            std::optional<platform::Metadata> metadata = std::nullopt) {
  platform::DirectoryTreeEntry entry;
  entry.path = std::move(path);
  entry.depth = depth;
  entry.kind = kind;
  entry.followed_link = followed_link;
  entry.metadata = std::move(metadata);
  return entry;
}

TEST_F(WalkEntryTest, SerialEntriesKeepOrReadTheirMetadata) {
  platform::DirectoryTreeEntry stored = iterator_entry(root_ + "/file", 3, platform::FileKind::Regular, false,
                                                       platform::Metadata{});
  // The real file holds 5 bytes, so a size of 42 can come from nowhere but the stored metadata.
  stored.metadata->size = 42;
  // from_serial takes its argument by value and stored is an lvalue, so a copy is consumed and
  // stored.metadata can be used again below.
  EXPECT_EQ(WalkEntry::from_serial(stored).metadata().value().size, 42u) << "the iterator's metadata is kept";
  const platform::DirectoryTreeEntry lazy = iterator_entry(root_ + "/file", 3, platform::FileKind::Regular);
  EXPECT_EQ(WalkEntry::from_serial(lazy).metadata().value().size, 5u);
  // The invented metadata is handed over here as well, but a followed link makes metadata() pass
  // it by and read the target of the link.
  const platform::DirectoryTreeEntry followed =
      iterator_entry(root_ + "/link", 1, platform::FileKind::Directory, true, stored.metadata);
  const WalkEntry entry = WalkEntry::from_serial(followed);
  EXPECT_TRUE(entry.is_dir());
  EXPECT_EQ(entry.kind(), WalkEntry::Kind::Serial);
  EXPECT_EQ(entry.metadata().value().kind, platform::FileKind::Directory) << "a followed link is read again";
}

TEST_F(WalkEntryTest, IdentitiesByDeviceAndInode) {
  const FileIdentity file = FileIdentity::of_path(root_ + "/file").value();
  EXPECT_EQ(FileIdentity::of_path(root_ + "/hard").value(), file) << "hard links are one file";
  EXPECT_NE(FileIdentity::of_path(root_ + "/copy").value(), file) << "a copy is another file";
  // of_path follows links, so a link and its target share one identity.
  EXPECT_EQ(FileIdentity::of_path(root_ + "/link").value(), FileIdentity::of_path(root_ + "/dir").value());

  const std::string out = root_ + "/stat.out";
  // stat(1) serves as an independent witness: %d prints the device and %i the inode, both in
  // decimal, which the stream below reads back in that order.
  ASSERT_EQ(std::system(("stat -c '%d %i' '" + root_ + "/file' > '" + out + "'").c_str()), 0);
  std::uint64_t device = 0, inode = 0;
  std::ifstream(out) >> device >> inode;
  EXPECT_EQ(file.volume_serial, device);
  EXPECT_EQ(file.file_index, inode);
  EXPECT_EQ(volume_serial_of_path(root_ + "/file").value(), device);
  EXPECT_EQ(volume_serial_of_path(root_ + "/missing").error().kind(), platform::IoErrorKind::NotFound);
}

TEST_F(WalkEntryTest, OwnOutputByIdentityWithoutOpening) {
  const FileIdentity file = FileIdentity::of_path(root_ + "/file").value();
  const std::map<std::string, WalkEntry> entries = listed();
  EXPECT_TRUE(entries.at("file").is_own_output(file).value());
  // The hard link's listing inode equals the file's, so the quick check cannot reject it and the
  // answer comes from the identity of its path. The copy on the next line has another inode and is
  // turned down from the listing alone.
  EXPECT_TRUE(entries.at("hard").is_own_output(file).value());
  EXPECT_FALSE(entries.at("copy").is_own_output(file).value());
  EXPECT_FALSE(entries.at("dir").is_own_output(file).value());
  // Opening a FIFO with no writer blocks; the identity never opens, so the
  // answer comes at once. Should it block, a writer releases it and the test
  // fails instead of hanging.
  std::promise<bool> fifo_answer;
  std::future<bool> fifo_answered = fifo_answer.get_future();
  std::thread asker([&] { fifo_answer.set_value(entries.at("fifo").is_own_output(file).value()); });
  // Ten seconds is far more than a stat needs, so running out of time means the call is stuck.
  const bool at_once = fifo_answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!at_once) {
    // With O_NONBLOCK this open fails instead of waiting when no reader is there, so the rescue
    // cannot hang in its turn.
    const int writer = ::open((root_ + "/fifo").c_str(), O_WRONLY | O_NONBLOCK);
    // The writer stays open until the thread has finished, so that a reader blocked in open has a
    // peer to meet. The join also has to come before the promise and the entries, which the thread
    // uses by reference, go out of scope.
    asker.join();
    if (writer >= 0) ::close(writer);
  } else {
    asker.join();
  }
  EXPECT_TRUE(at_once) << "is_own_output on a FIFO waited for a writer";
  EXPECT_FALSE(fifo_answered.get());
  EXPECT_FALSE(entries.at("socket").is_own_output(file).value());
  // An unreadable file still has an identity.
  ASSERT_EQ(::chmod((root_ + "/copy").c_str(), 0), 0);
  EXPECT_FALSE(entries.at("copy").is_own_output(file).value());
}

TEST_F(WalkEntryTest, StandardOutputIdentityOnlyForARegularFile) {
  // Text still buffered would otherwise be flushed into the file, the device or the pipe that
  // takes over descriptor 1.
  std::fflush(stdout);
  const int saved = ::dup(1);
  ASSERT_GE(saved, 0);
  const std::string path = root_ + "/out";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null = ::open("/dev/null", O_WRONLY);
  int pipe_ends[2];
  const bool piped = ::pipe(pipe_ends) == 0;
  ::dup2(file, 1);
  // The three identities are collected first and judged after descriptor 1 is restored: a failed
  // ASSERT in between would return with standard output still redirected, and its message would be
  // lost there.
  const std::optional<FileIdentity> to_file = FileIdentity::of_stdout();
  ::dup2(null, 1);
  const std::optional<FileIdentity> to_null = FileIdentity::of_stdout();
  ::dup2(pipe_ends[1], 1);
  const std::optional<FileIdentity> to_pipe = FileIdentity::of_stdout();
  ::dup2(saved, 1);
  ::close(saved);
  ::close(file);
  ::close(null);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  ASSERT_TRUE(piped);
  ASSERT_TRUE(to_file.has_value());
  // One identity was read from the descriptor and the other from the path, and they must still
  // agree, since is_own_output() compares exactly such a pair.
  EXPECT_EQ(*to_file, FileIdentity::of_path(path).value());
  EXPECT_FALSE(to_null.has_value()) << "output to a device is no file to skip";
  EXPECT_FALSE(to_pipe.has_value());
}

TEST_F(WalkEntryTest, ErrorShapes) {
  const std::string missing = root_ + "/missing";
  // The display text names the path and the system's error 2 but not the depth, so depths are
  // checked through inner().
  const std::string message = missing + ": No such file or directory (os error 2)";

  auto raw = WalkEntry::raw_from_path(4, missing, false);
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error().display(), message);
  EXPECT_EQ(raw.error().kind(), IgnoreError::Kind::WithPath);
  EXPECT_EQ(raw.error().inner()->kind(), IgnoreError::Kind::WithDepth);
  EXPECT_EQ(raw.error().inner()->depth(), 4u);

  // Entries whose file vanished after they were listed.
  std::ofstream(root_ + "/gone") << "x";
  // The listing must come before the unlink: it gives an entry that still has its type and inode
  // although its file is gone.
  std::map<std::string, WalkEntry> entries = listed();
  ASSERT_EQ(::unlink((root_ + "/gone").c_str()), 0);
  const WalkEntry& gone = entries.at("gone");
  auto metadata = gone.metadata();
  ASSERT_FALSE(metadata.ok());
  EXPECT_EQ(metadata.error().kind(), IgnoreError::Kind::WithPath);
  // A Raw entry's metadata error has the I/O error directly under the path; the Serial entry at
  // the end of this test has a depth in between.
  EXPECT_EQ(metadata.error().inner()->kind(), IgnoreError::Kind::Io) << metadata.error().debug();
  // A listing inode that differs from the identity's settles it without stat.
  auto other = gone.is_own_output(FileIdentity{0, gone.listing_inode().value() + 1});
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(other.value());
  // With the same inode the quick check cannot decide, so the path is read, and that fails because
  // the file is gone.
  auto own = gone.is_own_output(FileIdentity{0, gone.listing_inode().value()});
  ASSERT_FALSE(own.ok());
  EXPECT_EQ(own.error().inner()->kind(), IgnoreError::Kind::WithDepth) << own.error().debug();
  // The depth is the 1 that listed() gives its entries.
  EXPECT_EQ(own.error().inner()->depth(), 1u);

  const WalkEntry serial =
      WalkEntry::from_serial(iterator_entry(missing, 2, platform::FileKind::Regular));
  auto serial_metadata = serial.metadata();
  ASSERT_FALSE(serial_metadata.ok());
  EXPECT_EQ(serial_metadata.error().display(), message);
  EXPECT_EQ(serial_metadata.error().inner()->kind(), IgnoreError::Kind::WithDepth);
}

TEST(IteratorErrors, ConvertToTheirShapes) {
  const IgnoreError loop = IgnoreError::from_iterator_error(platform::DirectoryTreeError::loop(3, "a", "a/b/l"));
  EXPECT_EQ(loop.debug(), "WithDepth { depth: 3, err: Loop { ancestor: \"a\", child: \"a/b/l\" } }");
  // Code 2 is ENOENT, the same error the file system tests get from a missing path.
  const platform::IoError not_found = platform::IoError::from_os_code(2);
  const IgnoreError with_path =
      IgnoreError::from_iterator_error(platform::DirectoryTreeError::io_error(1, not_found, "p"));
  EXPECT_EQ(with_path.kind(), IgnoreError::Kind::WithPath);
  EXPECT_EQ(with_path.inner()->kind(), IgnoreError::Kind::WithDepth);
  EXPECT_EQ(with_path.display(), "p: No such file or directory (os error 2)");
  const IgnoreError bare =
      IgnoreError::from_iterator_error(platform::DirectoryTreeError::io_error(5, not_found, std::nullopt));
  // With no path to add, the depth is the outermost wrapper; compare the case above, where the
  // path encloses it.
  EXPECT_EQ(bare.kind(), IgnoreError::Kind::WithDepth);
  EXPECT_EQ(bare.depth(), 5u);
  // The I/O error is recognised through its depth wrapper.
  EXPECT_TRUE(bare.is_io());
}

}  // namespace
}  // namespace zk::ignore
