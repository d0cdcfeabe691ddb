// The walk builder filled from argument vectors: the settings table, the
// ignore files a walk over a scratch tree then honours (".zkignore",
// --ignore-file sets that keep letter case under
// --ignore-file-case-insensitive), and the messages of --ignore-file
// problems, which never set the error flag.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "core/high_args.h"
#include "core/testing/records.h"
#include "core/walk_haystack.h"
#include "platform/testing/capture_stderr.h"
#include "platform/testing/scratch_directory.h"

namespace zk::core {
namespace {

using platform::testing::ScratchDirectory;
using testing::record_of;

// Configuring the walk is what reads the --ignore-file files and prints their problems, so those
// files must exist before this call, and a test that checks the messages has to capture standard
// error around it.
ignore::DirWalkBuilder walk_builder_of(const std::vector<std::string>& args) {
  auto builder = record_of(args).configure_walk();
  EXPECT_TRUE(builder.ok()) << ::testing::PrintToString(args);
  return std::move(builder).value();
}

// Each row starts from the default settings and all eight fields are compared, so a switch that
// also changes a setting it should leave alone fails its row.
TEST(ConfigureWalk, SettingsTable) {
  struct Row {
    std::vector<std::string> args;
    ignore::IgnoreSettings settings;
  };
  // The first row compares these untouched defaults with a vector without switches, which ties the
  // struct's own initial values to what configure_walk() assigns.
  const ignore::IgnoreSettings defaults;
  const auto with = [&](auto change) {
    ignore::IgnoreSettings settings = defaults;
    change(settings);
    return settings;
  };
  const Row rows[] = {
      {{"x", "a"}, defaults},
      {{"--hidden", "x", "a"}, with([](auto& s) { s.skip_hidden = false; })},
      {{"--no-ignore-dot", "x", "a"}, with([](auto& s) { s.read_dot_ignore = false; })},
      {{"--no-ignore-parent", "x", "a"}, with([](auto& s) { s.use_parent_dirs = false; })},
      {{"--no-ignore-global", "x", "a"}, with([](auto& s) { s.use_global_excludes = false; })},
      {{"--no-ignore-exclude", "x", "a"}, with([](auto& s) { s.read_git_exclude = false; })},
      {{"--no-ignore-vcs", "x", "a"}, with([](auto& s) {
         // configure_walk() folds this switch into three settings, while --no-ignore-global and
         // --no-ignore-exclude above clear just one each.
         s.read_gitignore = false;
         s.use_global_excludes = false;
         s.read_git_exclude = false;
       })},
      {{"--ignore-file-case-insensitive", "x", "a"}, with([](auto& s) { s.case_insensitive_files = true; })},
      {{"--no-require-git", "x", "a"}, with([](auto& s) { s.require_repository = false; })},
  };
  for (const Row& row : rows) {
    const ignore::DirWalkBuilder builder = walk_builder_of(row.args);
    const ignore::IgnoreSettings& got = builder.ignore_builder().settings();
    // Attached to each comparison, since the line of a failed check alone would not tell which row
    // it came from.
    const std::string shown = ::testing::PrintToString(row.args);
    EXPECT_EQ(got.skip_hidden, row.settings.skip_hidden) << shown;
    EXPECT_EQ(got.read_dot_ignore, row.settings.read_dot_ignore) << shown;
    EXPECT_EQ(got.use_parent_dirs, row.settings.use_parent_dirs) << shown;
    EXPECT_EQ(got.use_global_excludes, row.settings.use_global_excludes) << shown;
    EXPECT_EQ(got.read_gitignore, row.settings.read_gitignore) << shown;
    EXPECT_EQ(got.read_git_exclude, row.settings.read_git_exclude) << shown;
    EXPECT_EQ(got.case_insensitive_files, row.settings.case_insensitive_files) << shown;
    EXPECT_EQ(got.require_repository, row.settings.require_repository) << shown;
  }

  // The first positional argument is the pattern, so only what follows "x" becomes a root, in the
  // order given.
  const ignore::DirWalkBuilder plain = walk_builder_of({"x", "a", "b"});
  EXPECT_EQ(plain.root_paths(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(plain.max_depth(), std::nullopt);
  EXPECT_EQ(plain.max_file_size(), std::nullopt);
  EXPECT_FALSE(plain.follow_links());
  EXPECT_FALSE(plain.one_file_system());
  EXPECT_FALSE(plain.sorter().has_value());

  // The value 3 differs both from the record's four processors and from the single thread a sort
  // settles on, so it shows that -j itself got through.
  const ignore::DirWalkBuilder limits =
      walk_builder_of({"--max-depth", "2", "--max-filesize", "100", "-L", "--one-file-system", "-j", "3", "x", "a",
                       "b"});
  EXPECT_EQ(limits.max_depth(), std::optional<std::uint64_t>(2));
  EXPECT_EQ(limits.max_file_size(), std::optional<std::uint64_t>(100));
  EXPECT_TRUE(limits.follow_links());
  EXPECT_TRUE(limits.one_file_system());
  EXPECT_EQ(limits.threads(), 3u);

  // Only an ascending path sort orders siblings in the walk.
  const ignore::DirWalkBuilder by_path = walk_builder_of({"--sort", "path", "x", "a"});
  ASSERT_TRUE(by_path.sorter().has_value());
  EXPECT_EQ(by_path.sorter()->kind, ignore::EntrySorter::Kind::ByFileName);
  // Names compare by byte: 'B' is 0x42 and 'a' is 0x61, so "B" comes first, where an order that
  // ignores case would put "a" first. The next check pins that a name sorts before a longer one it
  // begins.
  EXPECT_EQ(by_path.sorter()->comparator("B", "a"), std::strong_ordering::less);
  EXPECT_EQ(by_path.sorter()->comparator("a", "a.txt"), std::strong_ordering::less);
  // No -j is given, so the single thread comes from the sort alone; any other count would make
  // configure_walk() end the process.
  EXPECT_EQ(by_path.threads(), 1u);
  // A descending path sort and a sort by another key leave the walk unsorted, because the sibling
  // order can only give ascending paths. The serial drivers pass the iterator through
  // sort_haystacks() for the rest.
  EXPECT_FALSE(walk_builder_of({"--sortr", "path", "x", "a"}).sorter().has_value());
  EXPECT_FALSE(walk_builder_of({"--sort", "modified", "x", "a"}).sorter().has_value());

  // A listing never skips its own output file.
  EXPECT_EQ(walk_builder_of({"--files", "a"}).own_output(), nullptr);
}

TEST(ConfigureWalkDeathTest, SortingOnManyThreadsIsABrokenInvariant) {
  // The record derived from --sort already has one thread, so the field is overwritten by hand to
  // reach the check. EXPECT_DEATH runs the call in a child process and matches the text against
  // what that child wrote to standard error.
  HighLevelArgs args = record_of({"--sort", "path", "x", "a"});
  args.threads = 2;
  EXPECT_DEATH((void)args.configure_walk(), "sorting implies single threaded");
}

// The file names a walk of `args` hands out below `dir`, sorted.
std::vector<std::string> walked_names(const ScratchDirectory& dir, std::vector<std::string> args) {
  // The directory goes last so that it follows the pattern and is taken as a root.
  args.push_back(dir.path());
  const ignore::DirWalkBuilder builder = walk_builder_of(args);
  WalkHaystackIter haystacks(builder.build(), HaystackBuilder(false));
  std::vector<std::string> names;
  while (std::optional<Haystack> haystack = haystacks.next()) {
    // Cuts the directory and the separator after it: below "/tmp/d", six characters long,
    // "/tmp/d/kept" is cut at 7 and leaves "kept". The name is stored as its own string because
    // the haystack is gone at the end of the iteration.
    names.emplace_back(haystack->path().substr(dir.path().size() + 1));
  }
  // The walk is not asked to sort, and a file system may return entries in any order, so the
  // expected lists are written in sorted order.
  std::sort(names.begin(), names.end());
  return names;
}

// Both message switches outlive a single test, and --ignore-file problems are printed only while
// both are on. Setting them before each test and clearing them after keeps a test that turns one
// off midway from affecting the next. The error flag is not reset here.
class IgnoreFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::set_messages_enabled(true);
    cli::set_ignore_messages_enabled(true);
  }
  void TearDown() override {
    cli::set_messages_enabled(false);
    cli::set_ignore_messages_enabled(false);
  }
};

// EXPLICIT and BY_DOT_IGNORE differ from the file names only in letter case, so they hide nothing
// unless case is ignored, whereas by_zkignore matches as written. The ignore files themselves are
// absent from the expected lists because hidden files are skipped.
TEST_F(IgnoreFilesTest, CustomAndExplicitIgnoreFiles) {
  // Kept outside the walked tree, so its rules can only take effect through --ignore-file.
  ScratchDirectory rules("walk_config_rules");
  ASSERT_TRUE(rules.write_file("explicit.ignore", "EXPLICIT\n"));
  ScratchDirectory dir("walk_config_tree");
  ASSERT_TRUE(dir.write_file(".zkignore", "by_zkignore\n"));
  ASSERT_TRUE(dir.write_file(".ignore", "BY_DOT_IGNORE\n"));
  for (const char* name : {"by_zkignore", "by_dot_ignore", "explicit", "kept"}) ASSERT_TRUE(dir.write_file(name, "x"));

  EXPECT_EQ(walked_names(dir, {"x"}), (std::vector<std::string>{"by_dot_ignore", "explicit", "kept"}));
  EXPECT_EQ(walked_names(dir, {"--no-ignore-dot", "x"}),
            (std::vector<std::string>{"by_dot_ignore", "by_zkignore", "explicit", "kept"}))
      << "--no-ignore-dot drops .zkignore with .ignore";
  // Letter case is ignored in the files met while walking, not in those of
  // --ignore-file.
  EXPECT_EQ(walked_names(dir, {"--ignore-file-case-insensitive", "--ignore-file", rules / "explicit.ignore", "x"}),
            (std::vector<std::string>{"explicit", "kept"}));
  // The second file does not exist: it adds a message but no rules, and the walk goes on.
  // "explicit" stays listed because EXPLICIT is matched with its case.
  EXPECT_EQ(walked_names(dir, {"--ignore-file", rules / "explicit.ignore", "--ignore-file", rules / "none", "x"}),
            (std::vector<std::string>{"by_dot_ignore", "explicit", "kept"}));
  EXPECT_FALSE(cli::errored());
}

TEST_F(IgnoreFilesTest, ProblemsArePrintedOnceAndLeaveTheErrorFlag) {
  ScratchDirectory rules("walk_config_problems");
  ASSERT_TRUE(rules.write_file("bad3.ignore", "first\nsecond\n{unclosed\n"));
  ScratchDirectory dir("walk_config_problem_tree");
  for (const char* name : {"first", "second", "third"}) ASSERT_TRUE(dir.write_file(name, "x"));
  const std::string missing = rules / "missing.ignore";

  // Only the configuration runs inside the capture, not a walk, so the root "a" need not exist.
  const auto said = [](const std::vector<std::string>& args) {
    return platform::testing::capture_stderr([&] { (void)record_of(args).configure_walk(); });
  };
  EXPECT_EQ(said({"--ignore-file", missing, "x", "a"}),
            "zk: " + missing + ": No such file or directory (os error 2)\n");
  const std::string bad = said({"--ignore-file", rules / "bad3.ignore", "x", "a"});
  // Problems of one file are gathered into a single error before printing, so one newline means
  // one message.
  EXPECT_EQ(std::count(bad.begin(), bad.end(), '\n'), 1) << "one message: " << bad;
  EXPECT_NE(bad.find(rules / "bad3.ignore"), std::string::npos) << bad;
  EXPECT_NE(bad.find("line 3"), std::string::npos) << bad;
  // --no-ignore-files keeps the file from being opened at all, so its absence goes unnoticed.
  EXPECT_EQ(said({"--no-ignore-files", "--ignore-file", missing, "x", "a"}), "");

  // The good lines of the bad file still apply.
  std::vector<std::string> names;
  (void)platform::testing::capture_stderr(
      [&] { names = walked_names(dir, {"--ignore-file", rules / "bad3.ignore", "x"}); });
  EXPECT_EQ(names, (std::vector<std::string>{"third"}));

  // Each switch is turned off while the other is on, which shows that either one alone silences
  // the message; hence the first is restored before the second is cleared.
  cli::set_ignore_messages_enabled(false);
  EXPECT_EQ(said({"--ignore-file", missing, "x", "a"}), "");
  cli::set_ignore_messages_enabled(true);
  cli::set_messages_enabled(false);
  EXPECT_EQ(said({"--ignore-file", missing, "x", "a"}), "");
  EXPECT_FALSE(cli::errored()) << "ignore-file problems never set the error flag";
}

TEST_F(IgnoreFilesTest, UnknownCurrentDirectory) {
  // Derived while the current directory still exists, so that only configure_walk() meets the
  // missing one.
  const HighLevelArgs args = record_of({"--ignore-file", "some.ignore", "x", "a"});
  ScratchDirectory gone("walk_config_gone");
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(gone.path().c_str()), 0);
  // Removing the directory the process stands in leaves it without a path, so asking for the
  // current directory fails afterwards.
  ASSERT_EQ(::rmdir(gone.path().c_str()), 0);
  const std::string message = platform::testing::capture_stderr([&] { (void)args.configure_walk(); });
  // Goes back before the message is checked, so a failed expectation cannot leave later tests in a
  // removed directory.
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(message, "zk: CWD is not known, ignoring global gitignore some.ignore\n");
  EXPECT_FALSE(cli::errored());
}

// A real walk hands the haystack builder the file types it decides on:
// FIFOs and sockets met in the tree give no haystack and no message, a FIFO
// named as a root is searched, and a bad rule in an ignore file above a root
// is printed once, with the root's entry, without setting the error flag.
TEST_F(IgnoreFilesTest, WalkedNonFilesAndProblemsAboveARoot) {
  ScratchDirectory dir("walk_config_non_files");
  ASSERT_TRUE(dir.write_file("file", "x"));
  ASSERT_TRUE(dir.make_fifo("fifo"));
  ASSERT_TRUE(dir.make_socket("socket"));
  std::vector<std::string> names;
  // The capture spans both the configuration and the whole walk, so a message about the FIFO or
  // the socket at either stage would show up.
  EXPECT_EQ(platform::testing::capture_stderr([&] { names = walked_names(dir, {"x"}); }), "");
  EXPECT_EQ(names, (std::vector<std::string>{"file"}));

  const ignore::DirWalkBuilder root_fifo = walk_builder_of({"x", dir / "fifo"});
  WalkHaystackIter from_root(root_fifo.build(), HaystackBuilder(false));
  std::optional<Haystack> fifo = from_root.next();
  ASSERT_TRUE(fifo.has_value()) << "a FIFO given by name is searched";
  EXPECT_EQ(fifo->path(), dir / "fifo");
  EXPECT_FALSE(from_root.next().has_value());

  ScratchDirectory above("walk_config_above");
  // The bad rule lies one level above the root, so it is met only because parent directories are
  // consulted for ignore files.
  ASSERT_TRUE(above.write_file(".ignore", "{unclosed\n"));
  ASSERT_TRUE(above.make_directory("root"));
  ASSERT_TRUE(above.write_file("root/kept", "x"));
  const ignore::DirWalkBuilder below = walk_builder_of({"x", above / "root"});
  std::vector<std::string> found;
  const std::string said = platform::testing::capture_stderr([&] {
    WalkHaystackIter haystacks(below.build(), HaystackBuilder(false));
    while (std::optional<Haystack> haystack = haystacks.next()) found.emplace_back(haystack->path());
  });
  // The malformed rule costs only itself: the root is still walked and its file found.
  EXPECT_EQ(found, (std::vector<std::string>{above / "root/kept"}));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one message: " << said;
  EXPECT_NE(said.find(above / ".ignore"), std::string::npos) << said;
  EXPECT_FALSE(cli::errored());
}

}  // namespace
}  // namespace zk::core
