// The single-threaded walk: against `find` on trees the test builds (the
// same entries as `find`, `find -L` and `-maxdepth`; sorted, each directory
// in `LC_ALL=C sort` order right after it), then one table of the walk's
// rules (roots never skipped, roots in order with standard input between,
// missing roots, depth and size limits, sorting, links, the own output,
// ignore-file problems as partial errors, also those above a root), the one
// file system rule across a real mount point, and the hazards (loops, FIFOs,
// sockets, devices), each of which must end in time.
#include "ignore/walk.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/walk_test_support.h"
#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

using testing::all_rules_off;
using testing::joined;
using testing::lines_of_command;
using testing::serial_lines;

// Runs whole walks over trees built in scratch directories and compares the results as lines of
// text. Each test fills a tree, sets up a DirWalkBuilder, collects what the serial walk and in
// some tests the parallel one deliver, and compares that with find, with a hand-written list or
// with properties of single entries. Most tests turn all rules off first, so that just the rule
// under test shapes the result. Order is compared directly where the walk is sorted or the tree
// allows one order, and otherwise both sides are sorted. Tests that need a particular mount skip
// themselves where it is missing.
std::string test_label() {
  return std::string("walk_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Each result as a line, with the scratch path shown as "R", and "+partial"
// after an entry that carries a partial error.
std::vector<std::string> shown_lines(const DirWalkBuilder& builder, const std::string& root) {
  std::vector<std::string> lines;
  DirWalk walk = builder.build();
  while (std::optional<WalkResult> result = walk.next()) {
    std::string line = testing::line_of(*result);
    // The search resumes one character on, just behind the "R" that was put in. An error line such
    // as "error: <root>/missing: ..." becomes "error: R/missing: ...", so expected lines do not
    // depend on where the scratch directory lies.
    for (std::size_t at = line.find(root); at != std::string::npos; at = line.find(root, at + 1)) {
      line.replace(at, root.size(), "R");
    }
    if (result->ok() && result->value().partial_error()) line += " +partial";
    lines.push_back(line);
  }
  return lines;
}

class WalkTest : public ::testing::Test {
 protected:
  // Called by the tests that want this tree, not by a SetUp. A failed ASSERT in here leaves this
  // function but not the calling test.
  void build_tree() {
    // Parents come before their children, because each directory is made on its own. "a", "a.d"
    // and "a.txt" are siblings on purpose: '.' sorts before '/', so sorting whole paths as plain
    // strings would put "a.d" ahead of "a/b", while a depth-first walk finishes "a" first.
    for (const char* dir : {"a", "a/b", "a/b/c", "B", ".hidden", "e", "e/f", "a.d"}) {
      ASSERT_TRUE(scratch_.make_directory(dir)) << dir;
    }
    // These names tell byte order from other orders: 1, 10, 9 is not numeric, and U, _u and the
    // name starting with byte 0xC3 lie at 0x55, 0x5F and 0xC3.
    for (const char* file : {"a/x", "a/b/y", "a/b/c/z", "a.txt", "B/_u", "B/U", "B/\xc3\xa9t\xc3\xa9", ".hidden/h",
                             "e/f/g", "a.d/1", "a.d/10", "a.d/9", "top"}) {
      ASSERT_TRUE(scratch_.write_file(file, "x")) << file;
    }
    // A relative target is resolved from the link's own directory, so "../top" seen from "a" is
    // the "top" beside it.
    ASSERT_TRUE(scratch_.make_symlink("../top", "a/link_to_file"));
    ASSERT_TRUE(scratch_.make_symlink("../e", "a/link_to_dir"));
  }

  platform::testing::ScratchDirectory scratch_{test_label()};
};

TEST_F(WalkTest, SameEntriesAsFind) {
  build_tree();
  struct Row {
    const char* find_arguments;
    bool follow_links;
    std::optional<std::uint64_t> max_depth;
  };
  const Row rows[] = {{"", false, std::nullopt}, {"-L", true, std::nullopt}, {"-maxdepth 0", false, 0},
                      {"-maxdepth 1", false, 1}, {"-maxdepth 2", false, 2},  {"-L -maxdepth 2", true, 2}};
  for (const Row& row : rows) {
    // find wants -L before the starting path and -maxdepth after it, so the row's arguments are
    // split around the path: "-L -maxdepth 2" becomes find -L '<path>' -maxdepth 2.
    std::string command = "find ";
    const std::string arguments = row.find_arguments;
    if (arguments.rfind("-L", 0) == 0) command += "-L ";
    command += "'" + scratch_.path() + "' ";
    if (arguments.find("-maxdepth") != std::string::npos) command += arguments.substr(arguments.find("-maxdepth"));
    std::vector<std::string> expected = lines_of_command(command);
    // Neither find nor an unsorted walk promises an order among siblings, so both lists are sorted
    // and compared as sets of lines.
    std::sort(expected.begin(), expected.end());
    // A find that failed to run would give no lines, and an equally empty walk would then pass;
    // even -maxdepth 0 must print the root.
    ASSERT_FALSE(expected.empty()) << command;

    DirWalkBuilder builder;
    builder.add_root(scratch_.path());
    // find also prints hidden names such as .hidden/h, so the walk may not filter them.
    all_rules_off(builder);
    builder.set_follow_links(row.follow_links);
    builder.set_max_depth(row.max_depth);
    std::vector<std::string> walked = serial_lines(builder);
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(joined(walked), joined(expected)) << "for find " << row.find_arguments;
  }
}

// Sorted by file name, byte-wise: a depth-first order whose siblings come
// from `LC_ALL=C sort`, each directory right before its contents.
TEST_F(WalkTest, SortedByFileNameIsByteOrderDepthFirst) {
  build_tree();
  std::vector<std::string> expected;
  std::vector<std::string> stack = {scratch_.path()};
  // A depth-first walk with an explicit stack: the path on top is recorded, then its children are
  // pushed, so a whole subtree is finished before the next sibling is popped.
  while (!stack.empty()) {
    const std::string dir = stack.back();
    stack.pop_back();
    expected.push_back(dir);
    struct stat info = {};
    // lstat does not follow links, so a link to a directory counts as a leaf here, just as it does
    // in a walk that does not follow links.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    std::vector<std::string> names =
        lines_of_command("find '" + dir + "' -mindepth 1 -maxdepth 1 -printf '%f\\n' | LC_ALL=C sort");
    // Pushed in reverse so that the smallest name is popped first: for a.d the names 9, 10, 1 are
    // pushed and come back as 1, 10, 9.
    for (auto name = names.rbegin(); name != names.rend(); ++name) stack.push_back(dir + "/" + *name);
  }
  DirWalkBuilder builder;
  builder.add_root(scratch_.path());
  all_rules_off(builder);
  builder.sort_by_file_name(EntryComparator::bytewise());
  EXPECT_EQ(joined(serial_lines(builder)), joined(expected));

  // By whole path with a reversed comparator: siblings in reverse byte order.
  DirWalkBuilder reversed;
  reversed.add_root(scratch_ / "B");
  all_rules_off(reversed);
  // Siblings share everything up to their last slash, so comparing whole paths comes down to
  // comparing names. Swapping a and b turns U, _u, 0xC3... into 0xC3..., _u, U.
  reversed.sort_by_path(EntryComparator([](std::string_view a, std::string_view b) { return b <=> a; }));
  EXPECT_EQ(joined(serial_lines(reversed)),
            joined({scratch_ / "B", scratch_ / "B/\xc3\xa9t\xc3\xa9", scratch_ / "B/_u", scratch_ / "B/U"}));
}

// Standard output pointed at `path` while `body` runs.
template <typename Body>
void with_stdout_to(const std::string& path, Body body) {
  // Earlier buffered output has to reach the real standard output before descriptor 1 changes.
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Checked before descriptor 1 is replaced, so that returning here leaves standard output as it
  // was.
  ASSERT_GE(file, 0) << path;
  ::dup2(file, 1);
  ::close(file);
  // An ASSERT that fails inside body returns from body alone, so the lines below still restore
  // standard output.
  body();
  // What body printed is pushed into the file while descriptor 1 still points there; later it
  // would land on the restored output.
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
}

TEST_F(WalkTest, RulesTable) {
  struct Row {
    const char* name;
    std::function<void(const platform::testing::ScratchDirectory&)> setup;
    std::function<void(DirWalkBuilder&, const std::string&)> configure;
    std::vector<std::string> expected;
  };
  // Turns a list into a setup function. The contents select the kind: "/" makes a directory,
  // "->../t" a link whose target is "../t", and anything else a file with those bytes. Entries are
  // made in list order, so a directory must precede what lies in it.
  const auto files = [](std::vector<std::pair<const char*, std::string>> list) {
    return [list](const platform::testing::ScratchDirectory& s) {
      for (const auto& [name, contents] : list) {
        if (contents == "/") {
          s.make_directory(name);
        } else if (contents.rfind("->", 0) == 0) {
          s.make_symlink(contents.substr(2), name);
        } else {
          s.write_file(name, contents);
        }
      }
    };
  };
  const auto sorted = [](DirWalkBuilder& b) { b.sort_by_file_name(EntryComparator::bytewise()); };
  const Row rows[] = {
      {"roots are never skipped: hidden, ignored, too big",
       files({{"d", "/"}, {"d/.ignore", "*.log\n"}, {"d/x.log", "12345"}, {"d/.h", "x"}, {"d/big", "123456789"}}),
       [&](DirWalkBuilder& b, const std::string& r) {
         // Each of these roots breaks one rule: x.log matches *.log in d/.ignore, .h is hidden and
         // big has 9 bytes against a limit of 3. They are yielded as roots, but below the root d
         // the same files are dropped, which leaves "R/d" alone at the end.
         b.add_root(r + "/d/x.log");
         b.add_root(r + "/d/.h");
         b.add_root(r + "/d/big");
         b.add_root(r + "/d");
         b.set_max_file_size(3);
         sorted(b);
       },
       {"R/d/x.log", "R/d/.h", "R/d/big", "R/d"}},
      {"roots a, -, b in order", files({{"a", "/"}, {"a/1", "x"}, {"b", "x"}}),
       [](DirWalkBuilder& b, const std::string& r) {
         b.add_root(r + "/a");
         // "-" stands for standard input and keeps its place between the two file roots.
         b.add_root("-");
         b.add_root(r + "/b");
       },
       {"R/a", "R/a/1", "<stdin>", "R/b"}},
      {"a missing root is one error, then the next root", files({{"b", "x"}}),
       [](DirWalkBuilder& b, const std::string& r) {
         b.add_root(r + "/missing");
         b.add_root(r + "/b");
       },
       {"error: " + std::string("R/missing: No such file or directory (os error 2)"), "R/b"}},
      {"max_depth 0: roots only, no ignore file read",
       files({{"d", "/"}, {"d/.ignore", "{a\n"}, {"d/f", "x"}}),
       [](DirWalkBuilder& b, const std::string& r) {
         b.add_root(r + "/d");
         // "{a" is a glob with an unclosed brace, so reading d/.ignore would mark the entry
         // "+partial"; its absence from the expected line shows that the file was not read.
         b.set_max_depth(0);
       },
       {"R/d"}},
      {"max_depth 1: a depth-1 directory unread, its children not walked",
       files({{"d", "/"}, {"d/e", "/"}, {"d/e/.ignore", "{a\n"}, {"d/e/f", "x"}}),
       [](DirWalkBuilder& b, const std::string& r) {
         b.add_root(r + "/d");
         // The broken glob now lies in d/e, at the depth limit. "R/d/e" must appear without
         // "+partial", since a directory whose children will not be walked has no need of its
         // ignore file.
         b.set_max_depth(1);
       },
       {"R/d", "R/d/e"}},
      {"size limit 100: 100 bytes kept, 101 skipped, directories kept",
       files({{"d", "/"}, {"d/at", std::string(100, 'x')}, {"d/over", std::string(101, 'x')}, {"d/sub", "/"}}),
       [&](DirWalkBuilder& b, const std::string& r) {
         b.add_root(r + "/d");
         // The limit is inclusive: d/at with exactly 100 bytes stays and d/over with 101 goes. It
         // does not apply to the directory d/sub.
         b.set_max_file_size(100);
         sorted(b);
       },
       {"R/d", "R/d/at", "R/d/sub"}},
      {"byte-wise names: B, a, a.txt, contents right after their directory",
       files({{"d", "/"}, {"d/a", "/"}, {"d/a/in", "x"}, {"d/a.txt", "x"}, {"d/B", "x"}}),
       [&](DirWalkBuilder& b, const std::string& r) {
         b.add_root(r + "/d");
         // "B" is 0x42 and "a" is 0x61, so B comes first; "a" is a prefix of "a.txt" and so
         // precedes it, and a/in is delivered between the two.
         sorted(b);
       },
       {"R/d", "R/d/B", "R/d/a", "R/d/a/in", "R/d/a.txt"}},
      {"a root link to a directory is walked; a link below a root is not followed",
       files({{"t", "/"}, {"t/f", "x"}, {"t/up", "->../t"}, {"link", "->t"}}),
       [&](DirWalkBuilder& b, const std::string& r) {
         // The root leads to t. In it, up points back to t, so following it would come round
         // again; it is yielded once as a link and not entered.
         b.add_root(r + "/link");
         sorted(b);
       },
       {"R/link", "R/link/f", "R/link/up"}},
      {"a bad glob in d's ignore file: d carries it, its other rules still apply",
       files({{"d", "/"}, {"d/.ignore", "{a\n*.log\n"}, {"d/x.log", "x"}, {"d/y", "x"}}),
       [&](DirWalkBuilder& b, const std::string& r) {
         // The first line of the ignore file fails and marks d, the second still hides x.log, and
         // y remains.
         b.add_root(r + "/d");
         sorted(b);
       },
       {"R/d +partial", "R/d/y"}},
      {"problems above a root travel with the root's entry",
       files({{".ignore", "{a\n"}, {"d", "/"}, {"d/y", "x"}}),
       [&](DirWalkBuilder& b, const std::string& r) {
         // The broken file is in the root's parent, which yields no entry of its own to carry the
         // problem, so it appears on the root d.
         b.add_root(r + "/d");
         sorted(b);
       },
       {"R/d +partial", "R/d/y"}},
      {"a skipped directory's ignore file is not read",
       files({{"d", "/"}, {"d/.ignore", "s\n"}, {"d/s", "/"}, {"d/s/.ignore", "{a\n"}, {"d/s/f", "x"}, {"d/t", "x"}}),
       [&](DirWalkBuilder& b, const std::string& r) {
         // The rule "s" in d/.ignore drops the directory s. Had its broken ignore file been read,
         // a partial error could have shown; none is expected on any line.
         b.add_root(r + "/d");
         sorted(b);
       },
       {"R/d", "R/d/t"}},
  };
  for (const Row& row : rows) {
    // A new directory for each row, so no row sees files or ignore rules left by another.
    platform::testing::ScratchDirectory scratch(test_label() + "_row");
    row.setup(scratch);
    DirWalkBuilder builder;
    // Global excludes depend on the machine's configuration and could hide files of the tree.
    builder.ignore_builder().settings().use_global_excludes = false;
    row.configure(builder, scratch.path());
    EXPECT_EQ(joined(shown_lines(builder, scratch.path())), joined(row.expected)) << row.name;
  }
}

// Output redirected to a file inside the tree: that file is not walked
// unless it is a root (in both walks); with the rule off nothing is skipped.
TEST_F(WalkTest, OwnOutputIsSkippedBelowRoots) {
  ASSERT_TRUE(scratch_.make_directory("d"));
  ASSERT_TRUE(scratch_.write_file("d/in", "x"));
  // Results are kept here and compared after standard output is back; a failure reported inside
  // the block would be written into d/out.
  std::vector<std::string> below, as_root, parallel_as_root, not_skipping;
  // The redirect creates d/out before the body runs, so each walk below finds it in the tree.
  with_stdout_to(scratch_ / "d/out", [&] {
    DirWalkBuilder builder;
    all_rules_off(builder);
    builder.sort_by_file_name(EntryComparator::bytewise());
    builder.skip_own_output(true);
    builder.add_root(scratch_ / "d");
    below = serial_lines(builder);
    // The builder now has both d and d/out as roots. The file is skipped below d but yielded as a
    // root, so it appears once.
    builder.add_root(scratch_ / "d/out");
    as_root = serial_lines(builder);
    builder.set_threads(3);
    std::vector<std::string> parallel = testing::parallel_lines(builder);
    // The parallel walk's threads deliver in no fixed order.
    std::sort(parallel.begin(), parallel.end());
    parallel_as_root = parallel;
    builder.skip_own_output(false);
    // With the rule off, d/out is found below d and again as a root, hence twice in the expected
    // list.
    not_skipping = serial_lines(builder);
  });
  EXPECT_EQ(joined(parallel_as_root), joined({scratch_ / "d", scratch_ / "d/in", scratch_ / "d/out"}));
  EXPECT_EQ(joined(below), joined({scratch_ / "d", scratch_ / "d/in"}));
  EXPECT_EQ(joined(as_root), joined({scratch_ / "d", scratch_ / "d/in", scratch_ / "d/out"}));
  EXPECT_EQ(joined(not_skipping),
            joined({scratch_ / "d", scratch_ / "d/in", scratch_ / "d/out", scratch_ / "d/out"}));
}

// Link loops, a FIFO, a socket and a device: each walk ends in time; a loop
// is one error, and the non-files carry the third file type.
TEST_F(WalkTest, HazardsEndTheWalk) {
  ASSERT_TRUE(scratch_.make_directory("d"));
  ASSERT_TRUE(scratch_.make_directory("d/inner"));
  ASSERT_TRUE(scratch_.write_file("d/inner/file", "x"));
  // ".." seen from d/inner is d, an ancestor of the link, so following it closes a loop.
  ASSERT_TRUE(scratch_.make_symlink("..", "d/inner/up"));
  // A link to itself never resolves. Unfollowed it is an ordinary link entry; followed it is an
  // I/O error and not a loop that the walk itself detects.
  ASSERT_TRUE(scratch_.make_symlink("self", "d/self"));
  ASSERT_TRUE(scratch_.make_fifo("d/fifo"));
  ASSERT_TRUE(scratch_.make_socket("d/socket"));
  ASSERT_TRUE(scratch_.make_symlink("/dev/zero", "d/zero"));
  for (const bool follow : {false, true}) {
    DirWalkBuilder builder;
    all_rules_off(builder);
    builder.set_follow_links(follow);
    builder.set_max_file_size(1000);
    builder.add_root(scratch_ / "d");
    // The walk is run to its end under a time limit and its results are examined afterwards, so a
    // walk that loops or blocks becomes a failure instead of a hanging test.
    const auto results = testing::within_seconds(10, "the walk", [&] {
      std::vector<WalkResult> out;
      DirWalk walk = builder.build();
      while (std::optional<WalkResult> result = walk.next()) out.push_back(std::move(*result));
      return out;
    });
    std::map<std::string, EntryFileType> types;
    int loops = 0, errors = 0, files = 0;
    for (const WalkResult& result : results) {
      if (!result.ok()) {
        ++errors;
        if (result.error().display().find("File system loop found") != std::string::npos) ++loops;
        continue;
      }
      const std::string_view path = result.value().path();
      // Keyed by the last path component. Dereferencing file_type() is fine because standard
      // input, which has none, is not among the roots.
      types.emplace(std::string(path.substr(path.rfind('/') + 1)), *result.value().file_type());
      files += result.value().path() == scratch_ / "d/inner/file";
    }
    EXPECT_EQ(files, 1) << "follow " << follow;
    for (const char* other : {"fifo", "socket"}) {
      ASSERT_EQ(types.count(other), 1u) << other;
      EXPECT_TRUE(types.at(other).is_other()) << other;
    }
    ASSERT_EQ(types.count("zero"), 1u);
    // Followed, the link to /dev/zero takes the type of its target, a device; unfollowed it
    // remains a link.
    EXPECT_EQ(types.at("zero").is_other(), follow);
    EXPECT_EQ(types.at("zero").is_symlink(), !follow);
    EXPECT_EQ(loops, follow ? 1 : 0);
    EXPECT_EQ(errors, follow ? 2 : 0);  // the loop and the link to itself
  }
}

// A mount point directly under /dev is yielded but not entered when staying
// on one file system, and its ignore files are not read then.
TEST(WalkMounts, OneFileSystem) {
  const std::string mount_point = testing::dev_mount_point();
  // Without such a mount there is nothing to tell apart, so the test is skipped rather than
  // passed.
  if (mount_point.empty()) GTEST_SKIP() << "no mount point directly under /dev that holds entries";
  DirWalkBuilder builder;
  all_rules_off(builder);
  builder.add_root("/dev");
  // /dev is depth 0, the mount point 1 and its contents 2, so this is just deep enough for a
  // wrongly entered mount to show.
  builder.set_max_depth(2);
  builder.set_one_file_system(true);
  for (const bool parallel : {false, true}) {
    builder.set_threads(4);
    bool yielded = false;
    for (const std::string& line : testing::within_seconds(20, "the /dev walk", [&] {
           return parallel ? testing::parallel_lines(builder) : serial_lines(builder);
         })) {
      yielded = yielded || line == mount_point;
      // rfind with position 0 tests for a prefix. The added slash keeps the mount point itself,
      // and a sibling whose name merely begins the same, from matching.
      EXPECT_NE(line.rfind(mount_point + "/", 0), 0u)
          << line << " is below the mount point " << mount_point << ", parallel " << parallel;
    }
    // Without this check a walk that missed the mount point altogether would also pass.
    EXPECT_TRUE(yielded) << mount_point << ", parallel " << parallel;
  }
}

// /dev/shm, when it is a writable mount point: a bad custom ignore file in
// it makes no partial error when the walk does not enter it, in both walks.
TEST(WalkMounts, DirectoryOnAnotherDeviceIsNotRead) {
  struct stat dev = {}, shm = {};
  // Different device numbers show that /dev/shm is a mount of its own; the write check is there
  // because a file is created in it.
  if (::stat("/dev", &dev) != 0 || ::stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "/dev/shm is not a writable mount point";
  }
  // The process id keeps test runs at the same time from sharing one file.
  const std::string name = ".zk_walk_ignore_" + std::to_string(::getpid());
  {
    // The inner block closes the stream, so the broken glob is written out before the walks start.
    std::ofstream bad("/dev/shm/" + name);
    bad << "{a\n";
  }
  for (const bool one_file_system : {true, false}) {
    DirWalkBuilder builder;
    all_rules_off(builder);
    // This name is the one ignore file the walk is told to look for after all rules were turned
    // off, so a partial error on /dev/shm points to it.
    builder.ignore_builder().add_custom_file_name(name);
    builder.add_root("/dev");
    builder.set_max_depth(2);
    builder.set_one_file_system(one_file_system);
    builder.set_threads(4);
    for (const bool parallel : {false, true}) {
      const std::vector<std::string> lines =
          parallel ? testing::parallel_lines(builder) : testing::serial_lines_with_partials(builder);
      // Matches the plain line and the one with a partial error appended, but not entries below
      // /dev/shm.
      const auto shm = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) {
                                      return line == "/dev/shm" || line.rfind("/dev/shm +partial", 0) == 0;
                                    });
      // Must stop the test on failure, as the next line dereferences the iterator.
      ASSERT_NE(shm, lines.end()) << "parallel " << parallel;
      // The partial error is expected exactly when the walk may cross devices: with
      // one_file_system true the line must lack "+partial", with false it must have it.
      EXPECT_EQ(shm->find(" +partial") != std::string::npos, !one_file_system)
          << *shm << ", one file system " << one_file_system << ", parallel " << parallel;
    }
  }
  ::unlink(("/dev/shm/" + name).c_str());
}

// A directory that cannot be listed is returned, then its error, in both
// walks; as root the check runs as an unprivileged user.
TEST_F(WalkTest, UnreadableDirectory) {
  ASSERT_TRUE(scratch_.make_directory("locked"));
  ASSERT_TRUE(scratch_.write_file("locked/f", "x"));
  ASSERT_EQ(::chmod((scratch_ / "locked").c_str(), 0), 0);
  // The unprivileged user must be able to list the scratch directory itself, so that "locked"
  // alone fails.
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  // Permission bits do not hold back root, hence the change of user. The check reports through its
  // return value: empty for a pass, otherwise the text to show.
  testing::expect_passes_unprivileged([&]() -> std::string {
    DirWalkBuilder builder;
    all_rules_off(builder);
    builder.add_root(scratch_.path());
    // No sorting is needed, even for the parallel walk: the tree is a single chain, and each line
    // can arise only after the one before it.
    const std::string expected = joined({scratch_.path(), scratch_ / "locked",
                                         "error: " + (scratch_ / "locked") + ": Permission denied (os error 13)"});
    const std::string got = joined(serial_lines(builder));
    if (got != expected) return "expected\n" + expected + "got\n" + got;
    builder.set_threads(2);
    const std::string parallel = joined(testing::parallel_lines(builder));
    return parallel == expected ? "" : "expected from the parallel walk\n" + expected + "got\n" + parallel;
  });
  ::chmod((scratch_ / "locked").c_str(), 0755);
}

// The current directory is read once, also when two threads ask first.
TEST(WalkBuilder, CurrentDirectoryReadOnce) {
  DirWalkBuilder builder;
  std::optional<std::string> first, second;
  // Each thread writes its own variable, and both are joined before the values are read.
  std::thread one([&] { first = builder.current_dir(); });
  std::thread two([&] { second = builder.current_dir(); });
  one.join();
  two.join();
  char buffer[4096];
  ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
  // getcwd gives an independent answer; comparing the two threads with each other would not notice
  // a wrong value they share.
  EXPECT_EQ(first, std::optional<std::string>(buffer));
  EXPECT_EQ(second, first);
  const DirWalkBuilder copy = builder;
  // A copied builder must give the same directory as the one it came from.
  EXPECT_EQ(copy.current_dir(), first);
}

TEST(WalkBuilder, StdinPathsComparedByComponent) {
  EXPECT_TRUE(is_stdin_path("-"));
  EXPECT_TRUE(is_stdin_path("-/"));
  // "-/" still has the single component "-", whereas "./-" remains available for a file that is
  // really called "-".
  EXPECT_FALSE(is_stdin_path("./-"));
  EXPECT_FALSE(is_stdin_path("--"));
  EXPECT_FALSE(is_stdin_path(""));
}

}  // namespace
}  // namespace zk::ignore
