// The recursive directory iterator against `find` on trees the test builds:
// the same entries as `find`, `find -L` and `find -maxdepth`; with a
// byte-wise comparator, each directory's children in `LC_ALL=C sort` order,
// right after the directory. Then the rules `find` cannot show: roots,
// `skip_descent`, errors, staying on one file system, and the hazards (link
// loops, FIFOs, sockets, devices), each of which must end the walk in time.
#include "platform/directory_tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/command_lines.h"
#include "platform/testing/mount_points.h"
#include "platform/testing/scratch_directory.h"
#include "platform/testing/unprivileged.h"

namespace zk::platform {
namespace {

using testing::lines_of_command;

// What a walk gives, one line per item: "E <depth> <path>" or "X <depth> ...".
struct Walked {
  std::vector<DirectoryTreeEntry> entries;
  std::vector<DirectoryTreeError> errors;
  std::vector<std::string> order;  // paths of entries and errors, in the order yielded
};

Walked walk(const std::string& root, DirectoryTreeOptions options) {
  Walked walked;
  DirectoryTreeIterator iterator(root, std::move(options));
  while (std::optional<DirectoryTreeIterator::Item> item = iterator.next()) {
    if (item->ok()) {
      walked.order.push_back(item->value().path);
      walked.entries.push_back(std::move(item->value()));
    } else {
      const DirectoryTreeError& error = item->error();
      walked.order.push_back(error.is_loop ? "loop " + error.child : "error " + error.path.value_or(""));
      walked.errors.push_back(std::move(item->error()));
    }
  }
  return walked;
}

// The same walk, failed when it does not end within ten seconds.
Walked walk_in_time(const std::string& root, DirectoryTreeOptions options) {
  std::packaged_task<Walked()> task([&] { return walk(root, options); });
  std::future<Walked> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the walk of " << root << " did not end within 10 s";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  runner.join();
  return done.get();
}

std::vector<std::string> sorted_paths(const Walked& walked) {
  std::vector<std::string> paths;
  for (const DirectoryTreeEntry& entry : walked.entries) paths.push_back(entry.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

bool byte_wise_by_name(const DirectoryTreeEntry& a, const DirectoryTreeEntry& b) { return a.file_name() < b.file_name(); }

class DirectoryTreeTest : public ::testing::Test {
 protected:
  // A tree with nested directories, hidden names, names that sort
  // differently by bytes and by locale, and links to a file and a directory.
  void build_tree() {
    for (const char* dir : {"a", "a/b", "a/b/c", "B", ".hidden", "e", "e/f", "a.d"}) {
      ASSERT_TRUE(scratch_.make_directory(dir)) << dir;
    }
    for (const char* file : {"a/x", "a/b/y", "a/b/c/z", "a.txt", "B/_u", "B/U", "B/\xc3\xa9t\xc3\xa9", ".hidden/h", "e/f/g",
                             "a.d/1", "a.d/10", "a.d/9", "top"}) {
      ASSERT_TRUE(scratch_.write_file(file, "x")) << file;
    }
    ASSERT_TRUE(scratch_.make_symlink("../top", "a/link_to_file"));
    ASSERT_TRUE(scratch_.make_symlink("../e", "a/link_to_dir"));
  }

  testing::ScratchDirectory scratch_{std::string("tree_test_") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(DirectoryTreeTest, SameEntriesAsFind) {
  build_tree();
  const std::string root = scratch_.path();
  struct Row {
    const char* find_arguments;
    bool follow_links;
    std::optional<std::uint64_t> max_depth;
  };
  const Row rows[] = {{"", false, std::nullopt}, {"-L", true, std::nullopt}, {"-maxdepth 0", false, 0},
                      {"-maxdepth 1", false, 1}, {"-maxdepth 2", false, 2},  {"-L -maxdepth 2", true, 2}};
  for (const Row& row : rows) {
    std::string arguments = row.find_arguments;
    std::string options_part;
    std::string follow_part;
    if (arguments.rfind("-L", 0) == 0) {
      follow_part = "-L ";
      arguments = arguments.substr(2);
    }
    std::vector<std::string> expected = lines_of_command("find " + follow_part + "'" + root + "' " + arguments);
    std::sort(expected.begin(), expected.end());
    DirectoryTreeOptions options;
    options.follow_links = row.follow_links;
    options.max_depth = row.max_depth;
    const Walked walked = walk(root, options);
    EXPECT_TRUE(walked.errors.empty()) << "find " << row.find_arguments;
    EXPECT_EQ(joined(sorted_paths(walked)), joined(expected)) << "find " << row.find_arguments;
    for (const DirectoryTreeEntry& entry : walked.entries) {
      if (row.max_depth.has_value()) {
        EXPECT_LE(entry.depth, *row.max_depth) << entry.path;
      }
      const bool is_link_name = entry.file_name().rfind("link_to", 0) == 0;
      EXPECT_EQ(entry.followed_link, row.follow_links && is_link_name) << entry.path;
      if (is_link_name && !row.follow_links) {
        EXPECT_EQ(entry.kind, FileKind::Symlink) << entry.path;
      }
    }
  }
}

// With a byte-wise comparator of names the walk is the depth-first order in
// which each directory's children come in `LC_ALL=C sort` order right after it.
TEST_F(DirectoryTreeTest, ByteWiseSortedWalkMatchesSortPerDirectory) {
  build_tree();
  const std::string root = scratch_.path();
  std::vector<std::string> expected;
  // Only directories list children: find prints nothing below a file.
  std::vector<std::string> stack = {root};
  while (!stack.empty()) {
    const std::string path = stack.back();
    stack.pop_back();
    expected.push_back(path);
    const std::vector<std::string> names =
        lines_of_command("find '" + path + "' -mindepth 1 -maxdepth 1 -printf '%f\\n' | LC_ALL=C sort");
    // Pushed youngest first, so the first child is walked next; a file has no children to list.
    for (auto it = names.rbegin(); it != names.rend(); ++it) stack.push_back(path + "/" + *it);
  }
  DirectoryTreeOptions options;
  options.comes_before = byte_wise_by_name;
  const Walked walked = walk(root, options);
  EXPECT_EQ(joined(walked.order), joined(expected));
  // B before a before a.d before a.txt at the top.
  std::vector<std::string> top;
  for (const DirectoryTreeEntry& entry : walked.entries) {
    if (entry.depth == 1) top.emplace_back(entry.file_name());
  }
  EXPECT_EQ(joined(top), joined({".hidden", "B", "a", "a.d", "a.txt", "e", "top"}));
}

TEST_F(DirectoryTreeTest, RootsAndSkippedDescent) {
  build_tree();
  const std::string root = scratch_.path();
  // A root that is a link to a directory is walked, links or no links.
  ASSERT_TRUE(scratch_.make_symlink(root + "/a/b", "root_link"));
  Walked walked = walk(scratch_ / "root_link", {});
  ASSERT_FALSE(walked.entries.empty());
  EXPECT_TRUE(walked.entries[0].followed_link);
  EXPECT_EQ(walked.entries[0].kind, FileKind::Directory);
  EXPECT_EQ(joined(sorted_paths(walked)),
            joined({scratch_ / "root_link", scratch_ / "root_link/c", scratch_ / "root_link/c/z", scratch_ / "root_link/y"}));

  // A file root is one entry; a missing root is one error at depth 0.
  walked = walk(scratch_ / "top", {});
  ASSERT_EQ(walked.entries.size(), 1u);
  EXPECT_EQ(walked.entries[0].kind, FileKind::Regular);
  ASSERT_TRUE(walked.entries[0].metadata.has_value());
  EXPECT_EQ(walked.entries[0].metadata->size, 1u);
  walked = walk(scratch_ / "missing", {});
  EXPECT_TRUE(walked.entries.empty());
  ASSERT_EQ(walked.errors.size(), 1u);
  EXPECT_EQ(walked.errors[0].depth, 0u);
  EXPECT_EQ(walked.errors[0].path, std::optional<std::string>(scratch_ / "missing"));
  ASSERT_TRUE(walked.errors[0].io.has_value());
  EXPECT_EQ(walked.errors[0].io->kind(), IoErrorKind::NotFound);

  // skip_descent after a directory leaves its contents out, and only those.
  DirectoryTreeIterator iterator(root, {});
  std::vector<std::string> seen;
  while (std::optional<DirectoryTreeIterator::Item> item = iterator.next()) {
    ASSERT_TRUE(item->ok());
    seen.push_back(item->value().path);
    if (item->value().file_name() == "a") iterator.skip_descent();
  }
  for (const std::string& path : seen) EXPECT_NE(path.rfind(scratch_ / "a/", 0), 0u) << path;
  EXPECT_NE(std::find(seen.begin(), seen.end(), scratch_ / "a"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), scratch_ / "e/f/g"), seen.end());
}

TEST_F(DirectoryTreeTest, ListingErrorsCarryDepthAndPath) {
  build_tree();
  // A followed link whose target is missing is an error at its depth.
  ASSERT_TRUE(scratch_.make_symlink("nowhere", "a/b/broken"));
  DirectoryTreeOptions follow;
  follow.follow_links = true;
  Walked walked = walk(scratch_.path(), follow);
  ASSERT_EQ(walked.errors.size(), 1u);
  EXPECT_EQ(walked.errors[0].depth, 3u);
  EXPECT_EQ(walked.errors[0].path, std::optional<std::string>(scratch_ / "a/b/broken"));
  // Not followed, it is an entry like any other link.
  walked = walk(scratch_.path(), {});
  EXPECT_TRUE(walked.errors.empty());
}

// A directory that cannot be listed is yielded, then its error at its own
// depth. Root reads everything, so as root the walk runs in a child process
// that has dropped to an unprivileged user.
TEST_F(DirectoryTreeTest, UnreadableDirectoryIsYieldedThenItsError) {
  ASSERT_TRUE(scratch_.make_directory("locked"));
  ASSERT_TRUE(scratch_.write_file("locked/inside", "x"));
  ASSERT_TRUE(scratch_.write_file("open", "x"));
  ASSERT_EQ(::chmod((scratch_ / "locked").c_str(), 0), 0);
  const std::string root = scratch_.path();
  // Answers what went wrong, or an empty text.
  auto check = [&]() -> std::string {
    const Walked walked = walk(root, {});
    if (walked.errors.size() != 1) return "expected 1 error, got " + std::to_string(walked.errors.size());
    const DirectoryTreeError& error = walked.errors[0];
    if (error.depth != 1 || error.path != std::optional<std::string>(scratch_ / "locked") || !error.io.has_value() ||
        error.io->kind() != IoErrorKind::PermissionDenied) {
      return "expected PermissionDenied at depth 1 for locked";
    }
    const std::string expected = joined({root, scratch_ / "locked", "error " + (scratch_ / "locked")});
    std::vector<std::string> order = walked.order;
    order.erase(std::remove(order.begin(), order.end(), scratch_ / "open"), order.end());
    if (joined(order) != expected) return "expected order\n" + expected + "got\n" + joined(order);
    return "";
  };
  testing::expect_passes_unprivileged(check);
  ::chmod((scratch_ / "locked").c_str(), 0755);
}

// Link loops, a FIFO, a socket and a device: each walk ends, nothing is
// opened but directories, and a loop is one error, not a descent.
TEST_F(DirectoryTreeTest, HazardsEndTheWalk) {
  ASSERT_TRUE(scratch_.make_directory("d"));
  ASSERT_TRUE(scratch_.make_directory("d/inner"));
  ASSERT_TRUE(scratch_.write_file("d/inner/file", "x"));
  ASSERT_TRUE(scratch_.make_symlink("..", "d/inner/up"));
  ASSERT_TRUE(scratch_.make_symlink("self", "d/self"));
  ASSERT_TRUE(scratch_.make_fifo("d/fifo"));
  ASSERT_TRUE(scratch_.make_socket("d/socket"));
  ASSERT_TRUE(scratch_.make_symlink("/dev/zero", "d/zero"));
  const std::string root = scratch_ / "d";

  DirectoryTreeOptions follow;
  follow.follow_links = true;
  const Walked followed = walk_in_time(root, follow);
  std::map<std::string, const DirectoryTreeEntry*> by_name;
  for (const DirectoryTreeEntry& entry : followed.entries) by_name[std::string(entry.file_name())] = &entry;
  ASSERT_EQ(by_name.count("fifo"), 1u);
  EXPECT_EQ(by_name["fifo"]->kind, FileKind::Other);
  ASSERT_EQ(by_name.count("socket"), 1u);
  EXPECT_EQ(by_name["socket"]->kind, FileKind::Other);
  ASSERT_EQ(by_name.count("zero"), 1u);
  EXPECT_EQ(by_name["zero"]->kind, FileKind::Other);
  EXPECT_TRUE(by_name["zero"]->followed_link);
  EXPECT_EQ(by_name.count("up"), 0u) << "a loop is not yielded as an entry";
  int loops = 0;
  int others = 0;
  for (const DirectoryTreeError& error : followed.errors) {
    if (error.is_loop) {
      ++loops;
      EXPECT_EQ(error.ancestor, root);
      EXPECT_EQ(error.child, scratch_ / "d/inner/up");
      EXPECT_EQ(error.depth, 2u);
    } else {
      ++others;  // the link to itself cannot be followed
      EXPECT_EQ(error.path, std::optional<std::string>(scratch_ / "d/self"));
    }
  }
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(std::count(followed.order.begin(), followed.order.end(), scratch_ / "d/inner/file"), 1);
  EXPECT_EQ(followed.entries.size(), 6u) << joined(followed.order);  // d, inner, file, fifo, socket, zero

  const Walked plain = walk_in_time(root, {});
  EXPECT_TRUE(plain.errors.empty());
  EXPECT_EQ(plain.entries.size(), 8u) << joined(plain.order);  // and the links up and self as links
}

// Found through the mount table: a mount point directly under /dev that
// holds something is yielded but not entered when staying on the root's file
// system, and entered otherwise.
TEST(DirectoryTreeMounts, StaysOnTheRootsFileSystem) {
  const std::string mount_point = testing::dev_mount_point();
  if (mount_point.empty()) GTEST_SKIP() << "no mount point directly under /dev that holds entries";
  DirectoryTreeOptions options;
  options.same_file_system = true;
  options.max_depth = 2;
  const Walked walked = walk_in_time("/dev", options);
  bool yielded = false;
  for (const DirectoryTreeEntry& entry : walked.entries) {
    if (entry.path == mount_point) yielded = true;
    EXPECT_NE(entry.path.rfind(mount_point + "/", 0), 0u) << entry.path << " is below the mount point " << mount_point;
  }
  EXPECT_TRUE(yielded) << mount_point;
  options.same_file_system = false;
  bool entered = false;
  for (const DirectoryTreeEntry& entry : walk_in_time("/dev", options).entries) {
    entered = entered || entry.path.rfind(mount_point + "/", 0) == 0;
  }
  EXPECT_TRUE(entered) << mount_point << " is not entered even across file systems";
}

TEST(DirectoryTreeDeep, DeepTreeNeedsNoRecursion) {
  testing::ScratchDirectory scratch("tree_deep");
  std::string relative = "d";
  ASSERT_TRUE(scratch.make_directory(relative));
  for (int level = 1; level < 1000; ++level) {
    relative += "/d";
    ASSERT_TRUE(scratch.make_directory(relative)) << level;
  }
  const Walked walked = walk(scratch.path(), {});
  EXPECT_TRUE(walked.errors.empty());
  EXPECT_EQ(walked.entries.size(), 1001u);
  EXPECT_EQ(walked.entries.back().depth, 1000u);
}

}  // namespace
}  // namespace zk::platform
