// The ignore tree and its verdict on what git does not know: custom files,
// ".ignore", explicit sets, overrides, types, the hidden rule, the
// repository switch and ".jj", as one precedence table over small scratch
// trees; outer parents shared between walk roots; and ignore files that
// must not be waited on.
#include "ignore/ignore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

using platform::testing::ScratchDirectory;

// A scratch tree with the given files ("name\ncontents" pairs), the verdict
// for `entry` walked down from the tree's top with `configure` applied.
struct Case {
  // Printed with a failed expectation, so a name has to tell its row apart from the others.
  const char* name;
  // Paths are relative to the scratch top, with parent directories made on demand. An entry such
  // as {".git/x", ""} is there for its directory: writing it leaves a ".git" behind.
  std::vector<std::pair<std::string, std::string>> files;
  std::string entry;
  // 'i' ignore, 'w' whitelist, '-' none.
  char expected;
  // Compared only when the verdict is not none, so in a row expecting '-' the value is never
  // looked at and merely fills the position before `configure`.
  VerdictSource source = VerdictSource::RuleFile;
  // A plain function pointer, so a row's lambda cannot capture; whatever it needs is built inside
  // it. Null leaves the builder at its defaults.
  void (*configure)(IgnoreRootBuilder&) = nullptr;
};

// None is tested first, and what is neither none nor ignore counts as a whitelist.
char code_of(const IgnoreVerdict& verdict) {
  return verdict.is_none() ? '-' : verdict.is_ignore() ? 'i' : 'w';
}

// Takes the steps a walk needs in order: the parents of `top`, `top` itself, then each directory
// on the way to `entry`. Directories passed through are entered without asking for their own
// verdict, so the result is about `entry` alone even where a walk would have stopped earlier.
// Problems reported by `enter_dir` are dropped here.
IgnoreVerdict walk_to(const IgnoreRootBuilder& builder, const std::string& top, const std::string& entry) {
  const Ignore root = builder.build(std::nullopt);
  Ignore::Entered at = root.add_parents(top);
  EXPECT_FALSE(at.error.has_value());
  at = at.handle.enter_dir(top);
  std::string dir = top;
  std::string_view rest = entry;
  // Only components followed by a slash are entered. For "d/foo" the loop runs once, entering
  // top/d and leaving "foo" in `rest`; for "foo" it does not run, and the handle of `top` decides.
  for (std::size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
    dir += "/" + std::string(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
    at = at.handle.enter_dir(dir);
  }
  // The full path is used again, not the rest left by the loop. Every row of the table creates its
  // entry on disk, either directly or as a parent: "src" is there because of "src/x".
  platform::Result<WalkEntry, IgnoreError> walked = WalkEntry::raw_from_path(1, top + "/" + entry, false);
  EXPECT_TRUE(walked.ok()) << entry;
  return at.handle.verdict_for_entry(walked.value());
}

// A plain glob whitelists what it matches and makes other files ignored, while one beginning with
// "!" ignores its matches and leaves the rest alone. A glob that fails to parse fails the test
// here, before the set is used.
OverrideGlobs overrides(std::initializer_list<const char*> globs, const std::string& root) {
  OverrideGlobsBuilder builder(root);
  for (const char* glob : globs) EXPECT_TRUE(builder.add(glob).ok());
  return builder.build().value();
}

// One line makes one whole set, so two calls give two sets whose order in the builder can be
// tested, apart from the order of lines within a set.
IgnoreRuleSet explicit_set(const char* line) {
  IgnoreRuleSetBuilder builder("");
  EXPECT_TRUE(builder.add_line(std::nullopt, line).ok());
  return builder.build().value();
}

TEST(IgnoreVerdict, PrecedenceTable) {
  using F = std::vector<std::pair<std::string, std::string>>;
  // Rows whose ".gitignore" should count under the default settings also create ".git" or ".jj";
  // without either the file has no say, as "no repository: .gitignore unused" pins down. Most rows
  // set two sources against each other, so that swapping their precedence changes the expected
  // letter or source.
  const std::vector<Case> cases = {
      {"custom file beats .gitignore", F{{".git/x", ""}, {".gitignore", "foo\n"}, {".zkignore", "!foo\n"}, {"foo", ""}},
       "foo", 'w', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) { b.add_custom_file_name(".zkignore"); }},
      {"parent custom file beats own .gitignore",
       F{{".git/x", ""}, {".zkignore", "!foo\n"}, {"d/.gitignore", "foo\n"}, {"d/foo", ""}}, "d/foo", 'w',
       VerdictSource::RuleFile, [](IgnoreRootBuilder& b) { b.add_custom_file_name(".zkignore"); }},
      {"later custom name wins", F{{".a", "x\n"}, {".b", "!x\n"}, {"x", ""}}, "x", 'w', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) {
         // The order of these two calls decides, not the order of the files in the row: ".a"
         // ignores x, ".b" whitelists it, and the name added last gives 'w'.
         b.add_custom_file_name(".a");
         b.add_custom_file_name(".b");
       }},
      {".ignore beats .gitignore", F{{".git/x", ""}, {".gitignore", "!foo\n"}, {".ignore", "foo\n"}, {"foo", ""}},
       "foo", 'i'},
      {"no repository: .gitignore unused", F{{".gitignore", "foo\n"}, {"foo", ""}}, "foo", '-'},
      {"no repository: .ignore used", F{{".ignore", "foo\n"}, {"foo", ""}}, "foo", 'i'},
      {"repository not required", F{{".gitignore", "foo\n"}, {"foo", ""}}, "foo", 'i', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) { b.settings().require_repository = false; }},
      {".jj marks a repository", F{{".jj/x", ""}, {".gitignore", "foo\n"}, {"foo", ""}}, "foo", 'i'},
      {"later explicit set wins", F{{"x", ""}}, "x", 'w', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) {
         // Both sets match x, so only their order separates the outcomes: added the other way
         // round they would give 'i'.
         b.add_ignore_rules(explicit_set("x"));
         b.add_ignore_rules(explicit_set("!x"));
       }},
      {"explicit set loses to .ignore", F{{".ignore", "!x\n"}, {"x", ""}}, "x", 'w', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) { b.add_ignore_rules(explicit_set("x")); }},
      {"explicit set applies without a repository", F{{"x", ""}}, "x", 'i', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) { b.add_ignore_rules(explicit_set("x")); }},
      {"override ignores an unmatched file", F{{"a.txt", ""}}, "a.txt", 'i', VerdictSource::OverrideGlob,
       [](IgnoreRootBuilder& b) { b.set_overrides(overrides({"*.md"}, "")); }},
      {"override leaves a directory", F{{"src/x", ""}}, "src", '-', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) { b.set_overrides(overrides({"*.md"}, "")); }},
      {"override whitelists over .gitignore", F{{".git/x", ""}, {".gitignore", "*.md\n"}, {"b.md", ""}}, "b.md", 'w',
       VerdictSource::OverrideGlob, [](IgnoreRootBuilder& b) { b.set_overrides(overrides({"*.md"}, "")); }},
      {"negated override alone leaves others", F{{"a.txt", ""}}, "a.txt", '-', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) { b.set_overrides(overrides({"!*.log"}, "")); }},
      {"negated override ignores", F{{"a.log", ""}}, "a.log", 'i', VerdictSource::OverrideGlob,
       [](IgnoreRootBuilder& b) { b.set_overrides(overrides({"!*.log"}, "")); }},
      {"hidden file", F{{".env", ""}}, ".env", 'i', VerdictSource::HiddenEntry},
      {"hidden directory", F{{".d/x", ""}}, ".d", 'i', VerdictSource::HiddenEntry},
      {"hidden rule off", F{{".env", ""}}, ".env", '-', VerdictSource::RuleFile,
       [](IgnoreRootBuilder& b) { b.settings().skip_hidden = false; }},
      {"whitelist keeps a hidden file", F{{".ignore", "!.env\n"}, {".env", ""}}, ".env", 'w'},
      {"type decides after a whitelist", F{{".ignore", "!.env\n"}, {".env", ""}}, ".env", 'i', VerdictSource::FileType,
       [](IgnoreRootBuilder& b) {
         // The whitelist in ".ignore" lifts the hidden rule but does not end the decision: ".env"
         // matches no selected type, so the type matcher ignores it and is named as the source.
         FileTypeMatcherBuilder types;
         EXPECT_TRUE(types.add("rust", "*.rs").ok());
         types.select("rust");
         b.set_types(types.build().value());
       }},
      {"type selects a file", F{{"m.rs", ""}}, "m.rs", 'w', VerdictSource::FileType,
       [](IgnoreRootBuilder& b) {
         // No ignore file is involved, yet the answer is 'w' and not '-': matching a selected type
         // is a whitelist in itself.
         FileTypeMatcherBuilder types;
         EXPECT_TRUE(types.add("rust", "*.rs").ok());
         types.select("rust");
         b.set_types(types.build().value());
       }},
  };
  for (const Case& row : cases) {
    // A fresh directory for each row keeps one row's ignore files from deciding the next.
    ScratchDirectory scratch("ignore_precedence");
    for (const auto& [path, contents] : row.files) {
      // Makes the parents from the outside in: "a/b/c" would give "a", then "a/b". The results are
      // not checked here; the asserted write below needs the directories.
      for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        scratch.make_directory(path.substr(0, slash));
      }
      ASSERT_TRUE(scratch.write_file(path, contents)) << path;
    }
    IgnoreRootBuilder builder;
    if (row.configure != nullptr) row.configure(builder);
    const IgnoreVerdict verdict = walk_to(builder, scratch.path(), row.entry);
    EXPECT_EQ(code_of(verdict), row.expected) << row.name << ": verdict for " << row.entry;
    // A none verdict has no source worth comparing. If a row expected 'i' or 'w' and got none, the
    // letter check above has already failed.
    if (!verdict.is_none()) {
      EXPECT_EQ(verdict.source(), row.source) << row.name;
    }
  }
}

TEST(IgnoreVerdict, ParentDirectoriesOffStillCountTheRepository) {
  // The walk root is below the repository's top: with parent directories
  // off the top's rules do not apply, but its ".git" still makes the walk
  // root's own ".gitignore" count.
  ScratchDirectory scratch("ignore_parents_off");
  ASSERT_TRUE(scratch.make_directory(".git"));
  ASSERT_TRUE(scratch.make_directory("sub"));
  ASSERT_TRUE(scratch.write_file(".gitignore", "top\n"));
  ASSERT_TRUE(scratch.write_file("sub/.gitignore", "own\n"));
  ASSERT_TRUE(scratch.write_file("sub/top", ""));
  ASSERT_TRUE(scratch.write_file("sub/own", ""));
  for (const bool parents : {true, false}) {
    IgnoreRootBuilder builder;
    builder.settings().use_parent_dirs = parents;
    const std::string sub = scratch / "sub";
    // The rule for "top" stands one level above the walk root, so it reaches the entry only
    // through the parents: 'i' with them on, '-' with them off.
    EXPECT_EQ(code_of(walk_to(builder, sub, "top")), parents ? 'i' : '-') << "parents " << parents;
    // Repositories are required by default, so if switching parents off also lost sight of the
    // ".git" above, this would turn into '-' in the second pass.
    EXPECT_EQ(code_of(walk_to(builder, sub, "own")), 'i') << "parents " << parents;
  }
}

TEST(IgnoreVerdict, StandardInputIsNeverHidden) {
  // Default settings, so the hidden rule is on and could have applied. The root is asked directly,
  // without entering a directory.
  const Ignore root = IgnoreRootBuilder().build(std::nullopt);
  EXPECT_TRUE(root.verdict_for_entry(WalkEntry::stdin()).is_none());
}

TEST(IgnoreTree, DefaultSwitches) {
  // Copied by value because the builder is a temporary that is gone after this statement.
  const IgnoreSettings s = IgnoreRootBuilder().settings();
  // Paired with `expected` by position, and the message counts from 1: "switch 7" is
  // `case_insensitive_files`, the one that is off by default. A new switch needs a place in both
  // arrays and a larger loop bound.
  const bool got[] = {s.skip_hidden,    s.read_dot_ignore,  s.use_parent_dirs,        s.use_global_excludes,
                      s.read_gitignore, s.read_git_exclude, s.case_insensitive_files, s.require_repository};
  const bool expected[] = {true, true, true, true, true, true, false, true};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], expected[i]) << "switch " << i + 1;
}

TEST(IgnoreTree, AddParentsSharesAncestors) {
  ScratchDirectory scratch("ignore_add_parents");
  ASSERT_TRUE(scratch.make_directory("a"));
  ASSERT_TRUE(scratch.make_directory("a/b"));
  ASSERT_TRUE(scratch.make_directory("a/c"));
  ASSERT_TRUE(scratch.write_file("a/.ignore", "x\n"));
  const Ignore root = IgnoreRootBuilder().build(std::nullopt);
  // The handle returned stands for a/, the parent of the path given, and not for a/b, which the
  // caller still has to enter. That is why both calls can end at the same node.
  const Ignore::Entered b = root.add_parents(scratch / "a/b");
  const Ignore::Entered c = root.add_parents(scratch / "a/c");
  EXPECT_TRUE(b.handle.is_outer_parent());
  EXPECT_EQ(b.handle.dir_path(), c.handle.dir_path());
  // Addresses are compared, so a second node with equal contents would fail. Both calls go through
  // the same `root`, which is what lets them share.
  EXPECT_EQ(&b.handle.node(), &c.handle.node()) << "the node of a/ is built once";
  ASSERT_NE(b.handle.canonical_root(), nullptr);
  // The two handles share a node but differ here, so the walk root must belong to the handle and
  // not to the node.
  EXPECT_EQ(*b.handle.canonical_root(), scratch / "a/b");
  EXPECT_EQ(*c.handle.canonical_root(), scratch / "a/c");
  EXPECT_TRUE(b.handle.node().outer_rules_present());
  std::size_t depth = 0;
  for (const IgnoreNode& node : b.handle.ancestry()) {
    (void)node;
    ++depth;
  }
  std::size_t slashes = 0;
  for (char ch : scratch / "a/b") slashes += ch == '/';
  // For a path like /t/s/a/b there are four slashes and four ancestors (/, /t, /t/s, /t/s/a); the
  // tree root makes five. The count relies on an absolute path without doubled or trailing
  // slashes.
  EXPECT_EQ(depth, slashes + 1) << "every ancestor and the tree root";

  // A path that does not exist is no error: the tree root comes back unchanged, and a caller must
  // be ready for a null `canonical_root`. "/" below, having no parent, ends the same way.
  const Ignore::Entered missing = root.add_parents(scratch / "none");
  EXPECT_TRUE(missing.handle.is_tree_root());
  EXPECT_EQ(missing.handle.canonical_root(), nullptr);
  EXPECT_FALSE(missing.error.has_value());
  const Ignore::Entered top = root.add_parents("/");
  EXPECT_TRUE(top.handle.is_tree_root());
  EXPECT_EQ(top.handle.canonical_root(), nullptr);

  IgnoreRootBuilder off;
  // All four go off together. With `use_parent_dirs` alone off, directories above still matter for
  // finding the repository; with the git sources off too, nothing above is needed.
  // `read_dot_ignore` stays on and does not change that.
  off.settings().use_parent_dirs = off.settings().read_gitignore = off.settings().read_git_exclude =
      off.settings().use_global_excludes = false;
  EXPECT_TRUE(off.build(std::nullopt).add_parents(scratch / "a/b").handle.is_tree_root());
}

TEST(IgnoreTree, AddParentsOnAChildStops) {
  // Parents can be added only to a tree root, and any entered directory is a child. "x" is never
  // created, since this way of entering does not read it.
  const Ignore child = IgnoreRootBuilder().build(std::nullopt).enter_dir_unread("x");
  // The call runs in a child process, so its abort leaves the other tests running; the text is
  // matched against what it prints to stderr.
  EXPECT_DEATH(child.add_parents("/tmp"), "Ignore::add_parents called on non-root matcher");
}

TEST(IgnoreTree, BadLinesAreReportedAndOtherRulesKept) {
  ScratchDirectory scratch("ignore_bad_line");
  // "[z-a]" is a range running backwards, which is not a valid glob. It stands between two good
  // lines to show that reading goes on after it.
  ASSERT_TRUE(scratch.write_file(".ignore", "a\n[z-a]\nb\n"));
  const Ignore root = IgnoreRootBuilder().build(std::nullopt);
  const Ignore::Entered entered = root.enter_dir(scratch.path());
  ASSERT_TRUE(entered.error.has_value());
  EXPECT_NE(entered.error->display().find(".ignore"), std::string::npos) << entered.error->display();
  // Three lines, one rejected: "a" and "b" remain.
  EXPECT_EQ(entered.handle.node().dot_ignore_rules().rules().size(), 2u);
}

TEST(IgnoreTree, FifosAndDevicesAreNotRead) {
  // A FIFO named ".gitignore" would block a plain open forever; a ".git"
  // linking to /dev/zero would be read without end.
  ScratchDirectory scratch("ignore_fifo");
  ASSERT_TRUE(scratch.make_fifo(".gitignore"));
  ASSERT_TRUE(scratch.make_fifo(".ignore"));
  ASSERT_TRUE(scratch.make_symlink("/dev/zero", ".git"));
  IgnoreRootBuilder builder;
  builder.add_custom_file_name(".zkignore");
  ASSERT_TRUE(scratch.make_symlink("/dev/zero", ".zkignore"));
  const Ignore root = builder.build(std::nullopt);
  const Ignore::Entered entered = root.enter_dir(scratch.path());
  // The streamed text is evaluated only when the expectation fails, which is when `error` holds a
  // value, so the dereference is never reached on an empty one.
  EXPECT_FALSE(entered.error.has_value()) << entered.error->display();
  // The name ".git" is enough to mark a repository, whatever kind of file it is, even though its
  // contents are not read.
  EXPECT_TRUE(entered.handle.node().marks_repository());
  EXPECT_TRUE(entered.handle.node().gitignore_rules().is_empty());
  EXPECT_TRUE(entered.handle.node().exclude_rules().is_empty());
  const std::string_view names[] = {".gitignore", ".ignore", ".git", ".zkignore"};
  // A listing tells only that the names exist, not what kind of file they are, so this way in must
  // also refuse the FIFOs and devices.
  EXPECT_FALSE(root.enter_dir_listed(scratch.path(), names).error.has_value());
}

TEST(IgnoreTree, ListedNamesAreComparedExactly) {
  ScratchDirectory scratch("ignore_listed");
  ASSERT_TRUE(scratch.write_file(".ignore", "x\n"));
  ASSERT_TRUE(scratch.make_directory(".jj"));
  const Ignore root = IgnoreRootBuilder().build(std::nullopt);
  // The files on disk are the same throughout; only the list differs. On a file system that
  // ignores case, opening ".Ignore" would succeed, so the names themselves have to be compared.
  const std::string_view wrong_case[] = {".Ignore", ".JJ"};
  const Ignore::Entered unlisted = root.enter_dir_listed(scratch.path(), wrong_case);
  EXPECT_TRUE(unlisted.handle.node().dot_ignore_rules().is_empty());
  EXPECT_FALSE(unlisted.handle.node().marks_repository());
  const std::string_view listed[] = {".ignore", ".jj"};
  const Ignore::Entered read = root.enter_dir_listed(scratch.path(), listed);
  EXPECT_FALSE(read.handle.node().dot_ignore_rules().is_empty());
  EXPECT_TRUE(read.handle.node().marks_repository());
  // Both files still exist here, which shows that entering unread looks at neither the disk nor
  // any earlier result for the same directory.
  const Ignore unread = root.enter_dir_unread(scratch.path());
  EXPECT_TRUE(unread.node().dot_ignore_rules().is_empty());
  EXPECT_FALSE(unread.node().marks_repository());
}

TEST(IgnoreTree, GitFileWithRelativeGitdirAndCommondir) {
  // A worktree-like layout written by hand: ".git" names a git directory
  // relative to its own directory, whose "commondir" is relative to it.
  ScratchDirectory scratch("ignore_gitdir");
  // Parents come before their children, since each directory is made by its own call.
  for (const char* dir : {"main", "main/.git", "main/.git/info", "main/.git/worktrees", "main/.git/worktrees/w",
                          "w"}) {
    ASSERT_TRUE(scratch.make_directory(dir));
  }
  ASSERT_TRUE(scratch.write_file("main/.git/info/exclude", "excluded\n"));
  // Counted from main/.git/worktrees/w, "../.." leads to main/.git, where info/exclude holds the
  // one rule expected below.
  ASSERT_TRUE(scratch.write_file("main/.git/worktrees/w/commondir", "../..\n"));
  // The carriage return has to be dropped with the newline; kept, it would be part of the
  // directory name and nothing would be found.
  ASSERT_TRUE(scratch.write_file("w/.git", "gitdir: ../main/.git/worktrees/w\r\n"));
  const Ignore root = IgnoreRootBuilder().build(std::nullopt);
  const Ignore::Entered entered = root.enter_dir(scratch / "w");
  EXPECT_FALSE(entered.error.has_value());
  EXPECT_EQ(entered.handle.node().exclude_rules().rules().size(), 1u);
  EXPECT_TRUE(entered.handle.ignore_file_verdict(scratch / "w/excluded", false).is_ignore());

  // A relative "commondir" not beginning with "." also names a place from
  // the git directory, not from the current directory.
  ASSERT_TRUE(scratch.make_directory("main/.git/worktrees/w/common"));
  ASSERT_TRUE(scratch.make_directory("main/.git/worktrees/w/common/info"));
  ASSERT_TRUE(scratch.write_file("main/.git/worktrees/w/common/info/exclude", "other\n"));
  ASSERT_TRUE(scratch.write_file("main/.git/worktrees/w/commondir", "common\n"));
  // The same root enters the same directory again after its files changed, so this depends on
  // `enter_dir` reading afresh and not answering from an earlier visit.
  const Ignore::Entered plain = root.enter_dir(scratch / "w");
  EXPECT_FALSE(plain.error.has_value());
  EXPECT_TRUE(plain.handle.ignore_file_verdict(scratch / "w/other", false).is_ignore())
      << "commondir \"common\": expected w/other ignored through " << scratch / "main/.git/worktrees/w/common";
  // The old rule must be gone as well: the new "commondir" replaces main/.git as the place to look
  // and does not add to it.
  EXPECT_TRUE(plain.handle.ignore_file_verdict(scratch / "w/excluded", false).is_none());

  // Without the space after the colon the line names no git directory. The target is still valid
  // and holds a rule, so a looser reading would show up as a rule set that is not empty.
  ASSERT_TRUE(scratch.write_file("w/.git", "gitdir:../main/.git/worktrees/w\n"));
  EXPECT_TRUE(root.enter_dir(scratch / "w").handle.node().exclude_rules().is_empty());
  // An empty "gitdir: " names no git directory: w/info/exclude is not read.
  ASSERT_TRUE(scratch.make_directory("w/info"));
  ASSERT_TRUE(scratch.write_file("w/info/exclude", "own\n"));
  ASSERT_TRUE(scratch.write_file("w/.git", "gitdir: \n"));
  const Ignore::Entered empty = root.enter_dir(scratch / "w");
  EXPECT_FALSE(empty.error.has_value());
  EXPECT_TRUE(empty.handle.node().exclude_rules().is_empty()) << "\"gitdir: \" read w/info/exclude";
}

TEST(IgnoreTree, ProblemsAboveARootComeBesideAUsableHandle) {
  // A bad line in an ancestor's ".gitignore" is an ignore-file problem handed
  // back with the handle; the ancestor's other rules stay in force.
  ScratchDirectory scratch("ignore_parent_error");
  ASSERT_TRUE(scratch.make_directory(".git"));
  ASSERT_TRUE(scratch.make_directory("sub"));
  ASSERT_TRUE(scratch.write_file(".gitignore", "*.o\n[z-a]\n"));
  const Ignore root = IgnoreRootBuilder().build(std::nullopt);
  // The bad line belongs to the directory above "sub", so it is reported by this call; entering
  // "sub" later adds no error of its own.
  const Ignore::Entered parents = root.add_parents(scratch / "sub");
  ASSERT_TRUE(parents.error.has_value()) << "expected the bad line of " << scratch / ".gitignore";
  EXPECT_NE(parents.error->display().find(".gitignore"), std::string::npos) << parents.error->display();
  const Ignore::Entered at = parents.handle.enter_dir(scratch / "sub");
  EXPECT_FALSE(at.error.has_value());
  // "*.o" stands before the bad line in the same file and still reaches sub/x.o through the parent
  // handle, so a caller may report the error and carry on walking.
  EXPECT_TRUE(at.handle.ignore_file_verdict(scratch / "sub/x.o", false).is_ignore());
}

}  // namespace
}  // namespace zk::ignore
