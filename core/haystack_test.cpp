// Haystacks of walk entries made over a scratch directory: the printed
// path under the implied current directory, which command-line entries are
// explicit (links followed), which walked entries become haystacks (never
// a FIFO or socket), the reports of errors, and the sorted iterators.
#include "core/haystack.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/messages.h"
#include "core/high_args.h"
#include "platform/directory_tree.h"
#include "platform/testing/capture_stderr.h"
#include "platform/testing/scratch_directory.h"

namespace zk::core {
namespace {

using platform::testing::ScratchDirectory;

// Makes a walk entry without walking. The kind, depth and followed flag are whatever the caller
// claims and are not read from disk, so a row can present the same link once as a Symlink and once
// as the Regular file it leads to.
ignore::WalkEntry entry(std::string path, std::uint64_t depth, platform::FileKind kind, bool followed = false) {
  platform::DirectoryTreeEntry raw;
  raw.path = std::move(path);
  raw.depth = depth;
  raw.kind = kind;
  raw.followed_link = followed;
  return ignore::WalkEntry::from_serial(std::move(raw));
}

// Serves a fixed list in order, as a walk would.
class ListIter final : public HaystackIterator {
 public:
  explicit ListIter(std::vector<Haystack> list) : list_(std::move(list)) {}
  // The haystack is moved out and the cursor stays at the end once it gets there, so calls after
  // the last element keep giving none.
  std::optional<Haystack> next() override {
    if (at_ == list_.size()) return std::nullopt;
    return std::move(list_[at_++]);
  }
  // Claims nothing about what is left. `advance_by` is not overridden either, so this class runs
  // the base version that pulls haystacks through `next`.
  SizeHint size_hint() const override { return {0, std::nullopt}; }

 private:
  std::vector<Haystack> list_;
  std::size_t at_ = 0;
};

// Empties the iterator. The paths are copied into strings because `path()` returns a view into a
// haystack that is destroyed at the end of each round.
std::vector<std::string> drain(HaystackIterator& haystacks) {
  std::vector<std::string> paths;
  while (auto haystack = haystacks.next()) paths.emplace_back(haystack->path());
  return paths;
}

TEST(Haystack, PathDropsOnlyALeadingCurrentDirectoryComponent) {
  struct Row {
    std::string path;
    bool strip;
    std::string printed;
  };
  // The dot must be a whole first component: ".a" and "../a" have no '/' right after the first dot
  // and stay as they are, while ".//a" loses the dot and both separators. The "." inside "a/./b"
  // is kept because only the front is examined.
  const Row rows[] = {
      {"./a", true, "a"},     {"./.b/c", true, ".b/c"}, {".a", true, ".a"},    {"../a", true, "../a"},
      {"a/./b", true, "a/./b"}, {".//a", true, "a"},    {"./a", false, "./a"}, {"<stdin>", true, "<stdin>"},
  };
  for (const Row& row : rows) {
    const Haystack haystack(entry(row.path, 1, platform::FileKind::Regular), row.strip);
    EXPECT_EQ(haystack.path(), row.printed) << "for " << row.path << " with stripping " << row.strip;
  }
}

TEST(Haystack, ExplicitEntries) {
  ScratchDirectory dir("haystack_explicit");
  ASSERT_TRUE(dir.write_file("file", "x\n"));
  ASSERT_TRUE(dir.make_directory("dir"));
  ASSERT_TRUE(dir.make_symlink("file", "to_file"));
  ASSERT_TRUE(dir.make_symlink("dir", "to_dir"));
  ASSERT_TRUE(dir.make_symlink("nowhere", "dangling"));
  struct Row {
    std::string name;
    std::uint64_t depth;
    platform::FileKind kind;
    bool followed;
    bool is_explicit;
  };
  // A Symlink row at depth 0 makes `is_explicit` look up the target on disk, hence the real links
  // above. "to_dir" resolves to a directory and is not explicit. The lookup of "dangling" fails,
  // which counts as not a directory, so it is explicit.
  const Row rows[] = {
      {"file", 0, platform::FileKind::Regular, false, true},
      {"file", 1, platform::FileKind::Regular, false, false},
      {"dir", 0, platform::FileKind::Directory, false, false},
      {"to_file", 0, platform::FileKind::Symlink, false, true},
      {"to_dir", 0, platform::FileKind::Symlink, false, false},
      {"to_dir", 0, platform::FileKind::Directory, true, false},
      {"dangling", 0, platform::FileKind::Symlink, false, true},
  };
  for (const Row& row : rows) {
    const Haystack haystack(entry(dir / row.name, row.depth, row.kind, row.followed), false);
    EXPECT_EQ(haystack.is_explicit(), row.is_explicit) << "for " << row.name << " at depth " << row.depth;
  }
  // Standard input is recognised before depth and file type are looked at.
  EXPECT_TRUE(Haystack(ignore::WalkEntry::stdin(), true).is_explicit());
  EXPECT_TRUE(Haystack(ignore::WalkEntry::stdin(), true).is_stdin());
}

TEST(HaystackBuilder, WhichEntriesBecomeHaystacksAndWhatIsReported) {
  ScratchDirectory dir("haystack_builder");
  ASSERT_TRUE(dir.write_file("file", "x\n"));
  ASSERT_TRUE(dir.make_fifo("fifo"));
  ASSERT_TRUE(dir.make_directory("dir"));
  ASSERT_TRUE(dir.make_symlink("file", "link"));
  const HaystackBuilder builder(false);
  struct Row {
    std::string name;
    std::uint64_t depth;
    platform::FileKind kind;
    bool followed;
    bool haystack;
  };
  // The two "link" rows differ only in what the walk reports: a followed link carries its target's
  // Regular type and is kept, an unfollowed one at depth 1 is neither explicit nor regular and is
  // dropped.
  const Row rows[] = {
      {"file", 1, platform::FileKind::Regular, false, true},
      {"link", 1, platform::FileKind::Regular, true, true},
      {"link", 1, platform::FileKind::Symlink, false, false},
      {"dir", 1, platform::FileKind::Directory, false, false},
      // A FIFO met in a tree would block the search; given by name it is
      // searched, as `zk foo <(cmd)` needs.
      {"fifo", 1, platform::FileKind::Other, false, false},
      {"fifo", 0, platform::FileKind::Other, false, true},
      {"dir", 0, platform::FileKind::Directory, false, false},
  };
  // Both switches are on, so the empty output expected of every row means nothing was reported,
  // not that a report was muted.
  cli::set_messages_enabled(true);
  cli::set_ignore_messages_enabled(true);
  for (const Row& row : rows) {
    std::optional<Haystack> haystack;
    const std::string said = platform::testing::capture_stderr(
        [&] { haystack = builder.build_from_walk_result(entry(dir / row.name, row.depth, row.kind, row.followed)); });
    EXPECT_EQ(haystack.has_value(), row.haystack) << "for " << row.name << " at depth " << row.depth;
    EXPECT_EQ(said, "") << "for " << row.name;
  }
  EXPECT_TRUE(builder.build_from_walk_result(ignore::WalkEntry::stdin()).has_value());

  // An ignore-file problem attached to an entry is printed under both
  // switches and leaves the error flag alone.
  ASSERT_FALSE(cli::errored()) << "this test needs a process without earlier errors";
  // A directory at depth 0 gives no haystack, yet its problem must still be printed: the builder
  // reports the attached problem before it judges the entry.
  ignore::WalkEntry with_problem = entry(dir / "dir", 0, platform::FileKind::Directory);
  with_problem.set_partial_error(ignore::IgnoreError::glob(std::string("a[b"), "unclosed character class"));
  // The expected text and the copy of the problem below are both taken before `with_problem` is
  // moved into the builder.
  const std::string expected_problem = "zk: " + with_problem.partial_error()->display() + "\n";
  ignore::WalkEntry quiet_copy = entry(dir / "file", 0, platform::FileKind::Regular);
  quiet_copy.set_partial_error(*with_problem.partial_error());
  EXPECT_EQ(platform::testing::capture_stderr([&] { (void)builder.build_from_walk_result(std::move(with_problem)); }),
            expected_problem);
  // Only the ignore switch goes off while general messages stay on, which shows that one switch is
  // enough to silence the problem. The entry is an explicit file, so it is still kept.
  cli::set_ignore_messages_enabled(false);
  std::optional<Haystack> kept;
  EXPECT_EQ(platform::testing::capture_stderr([&] { kept = builder.build_from_walk_result(std::move(quiet_copy)); }),
            "");
  EXPECT_TRUE(kept.has_value());
  cli::set_ignore_messages_enabled(true);
  EXPECT_FALSE(cli::errored());

  // A walk error is printed while messages are on and always sets the flag.
  const ignore::IgnoreError loop = ignore::IgnoreError::loop("/a", "/a/b");
  // The walk errors come last because they set the error flag, and nothing in this test clears it
  // again. With messages off the flag must be set all the same.
  cli::set_messages_enabled(false);
  EXPECT_EQ(platform::testing::capture_stderr([&] { (void)builder.build_from_walk_result(platform::make_err(loop)); }),
            "");
  EXPECT_TRUE(cli::errored());
  cli::set_messages_enabled(true);
  EXPECT_EQ(platform::testing::capture_stderr([&] { (void)builder.build_from_walk_result(platform::make_err(loop)); }),
            "zk: " + loop.display() + "\n");
}

std::unique_ptr<HaystackIterator> list_of(const std::vector<std::string>& paths) {
  std::vector<Haystack> list;
  for (const std::string& path : paths) list.emplace_back(entry(path, 1, platform::FileKind::Regular), false);
  return std::make_unique<ListIter>(std::move(list));
}

TEST(SortHaystacks, PathOrders) {
  HighLevelArgs args;
  EXPECT_EQ(drain(*args.sort_haystacks(list_of({"b", "a"}))), (std::vector<std::string>{"b", "a"}))
      << "no sort keeps walk order";
  args.sort = SortSpec{SortSpec::Order::Ascending, SortSpec::Key::Path};
  EXPECT_EQ(drain(*args.sort_haystacks(list_of({"b", "a"}))), (std::vector<std::string>{"b", "a"}))
      << "the walk sorts ascending paths itself";
  // Components are compared one by one, so "a" as a prefix of "a+" puts "a/b" and "a/c" before
  // "a+" in ascending order. Comparing whole strings would do the opposite, since '+' (0x2B) is
  // below '/' (0x2F).
  args.sort = SortSpec{SortSpec::Order::Descending, SortSpec::Key::Path};
  EXPECT_EQ(drain(*args.sort_haystacks(list_of({"a/b", "a+", "a/c", "b"}))),
            (std::vector<std::string>{"b", "a+", "a/c", "a/b"}));

  struct Pair {
    std::string a, b;
    bool a_after_b;
  };
  // "a/./b" and "a/b" are equal, so neither is after the other in either direction. "a" is after
  // "/z" because the root counts as an empty component, which orders before any name.
  const Pair pairs[] = {
      {"a+", "a/b", true},  {"a/b", "a+", false}, {"./b", "./a", true}, {"a//c", "a/b", true},
      {"a/./b", "a/b", false}, {"a/b", "a/./b", false}, {"a", "/z", true}, {"a/b", "a", true},
  };
  for (const Pair& pair : pairs) {
    const Haystack a(entry(pair.a, 1, platform::FileKind::Regular), false);
    const Haystack b(entry(pair.b, 1, platform::FileKind::Regular), false);
    EXPECT_EQ(compare_paths_descending(a, b), pair.a_after_b) << pair.a << " against " << pair.b;
  }

  EXPECT_EQ(compare_file_names("a", "a+"), std::strong_ordering::less);
  EXPECT_EQ(compare_file_names("a+", "a"), std::strong_ordering::greater);
  EXPECT_EQ(compare_file_names("a", "a"), std::strong_ordering::equal);
  EXPECT_EQ(compare_file_names("\xff", "a"), std::strong_ordering::greater) << "bytes compare unsigned";
}

TEST(SortHaystacks, TimeOrders) {
  ScratchDirectory dir("haystack_times");
  // A failed ASSERT returns from this lambda only, not from the test, and it needs the lambda to
  // return void.
  const auto make = [&](const std::string& name, std::int64_t seconds) {
    ASSERT_TRUE(dir.write_file(name, "x"));
    // The first element is the access time and the second the modification time. Equal values let
    // one expected order serve both keys in the loop below.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0) << name;
  };
  make("old", 100);
  make("new", 200);
  make("same1", 150);
  make("same2", 150);
  // "missing" is never created, so its metadata cannot be read and it has no time. "same1" stands
  // before "same2" to make the stability of the sort visible.
  const std::vector<std::string> walk = {dir / "missing", dir / "new", dir / "same1", dir / "old", dir / "same2"};
  const auto names = [&](const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths) out.push_back(path.substr(dir.path().size() + 1));
    return out;
  };
  HighLevelArgs args;
  for (SortSpec::Key key : {SortSpec::Key::Modified, SortSpec::Key::Accessed}) {
    args.sort = SortSpec{SortSpec::Order::Ascending, key};
    EXPECT_EQ(names(drain(*args.sort_haystacks(list_of(walk)))),
              (std::vector<std::string>{"old", "same1", "same2", "new", "missing"}));
    // Descending swaps the arguments of the comparison instead of reversing the ascending result:
    // "missing" moves to the front, but the equal times keep walk order, "same1" before "same2".
    args.sort = SortSpec{SortSpec::Order::Descending, key};
    EXPECT_EQ(names(drain(*args.sort_haystacks(list_of(walk)))),
              (std::vector<std::string>{"missing", "new", "same1", "same2", "old"}));
  }
  const TimedHaystack timed =
      pair_with_timestamp(Haystack(entry(dir / "old", 1, platform::FileKind::Regular), false), TimeKind::Modified);
  ASSERT_TRUE(timed.second.has_value());
  EXPECT_EQ(timed.second->seconds, 100);
}

TEST(SortedHaystackIter, AdvanceByAndNth) {
  std::vector<Haystack> list;
  for (const char* path : {"a", "b", "c", "d"}) list.emplace_back(entry(path, 1, platform::FileKind::Regular), false);
  SortedHaystackIter haystacks(std::move(list));
  EXPECT_EQ(haystacks.size_hint(), (SizeHint{4, 4}));
  EXPECT_EQ(haystacks.advance_by(1), 0u);
  EXPECT_EQ(haystacks.size_hint(), (SizeHint{3, 3}));
  // Skips "b" and gives "c", which leaves only "d" for the next call.
  auto second = haystacks.nth(1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->path(), "c");
  EXPECT_EQ(haystacks.advance_by(3), 2u) << "one was left of three asked for";
  EXPECT_FALSE(haystacks.next().has_value());
  // Skipping zero haystacks succeeds even at the end, so the none comes from the `next` that
  // follows the skip.
  EXPECT_FALSE(haystacks.nth(0).has_value());

  ListIter walked([] {
    std::vector<Haystack> walk_list;
    for (const char* path : {"a", "b"}) walk_list.emplace_back(entry(path, 1, platform::FileKind::Regular), false);
    return walk_list;
  }());
  // Both skips succeed, taking "a" and "b", and the `next` after them finds the end.
  EXPECT_FALSE(walked.nth(2).has_value()) << "the default advance runs out after two";
}

}  // namespace
}  // namespace zk::core
