// The ignore tree held against git on a scratch repository: nested
// ".gitignore" files with re-includes, "d/**", directory-only and anchored
// rules, "info/exclude", a global file through GIT_CONFIG_GLOBAL (its
// anchored rules relative to the top of each repository), a nested
// repository, a worktree and a submodule, and walk roots below the top.
// For each walk the files kept by a small walk over `enter_dir` and
// `verdict_for_entry` (hidden rule off) are the ones `git ls-files -co
// --exclude-standard` lists, and every visited path's ignore-file verdict is
// the one `git check-ignore --no-index -v -n` gives. Inside a nested
// repository, submodule or worktree, git run there is the oracle.
#include <sys/wait.h>

#include <algorithm>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/ignore.h"
#include "ignore/git_oracle_support.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "platform/testing/environment.h"
#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

using testing::run;
using testing::split_nul;

struct Visited {
  std::string relative;
  bool is_dir;
  char verdict;  // 'i', 'w' or '-' of the ignore files alone
};

struct WalkOutcome {
  std::set<std::string> kept;
  std::vector<Visited> visited;
};

// Walks below `top` (whose handle is `at`), never entering ".git", an
// ignored directory or a directory holding ".git" (a repository of its own).
WalkOutcome walk(const Ignore& at, const std::string& top) {
  WalkOutcome outcome;
  std::vector<std::pair<Ignore, std::string>> stack = {{at, ""}};
  while (!stack.empty()) {
    auto [handle, relative] = std::move(stack.back());
    stack.pop_back();
    const std::string dir = relative.empty() ? top : top + "/" + relative;
    platform::Result<platform::DirectoryListing, platform::IoError> listing = platform::DirectoryListing::open(dir);
    EXPECT_TRUE(listing.ok()) << dir;
    if (!listing.ok()) continue;
    while (auto record = listing.value().next()) {
      EXPECT_TRUE(record->ok()) << dir;
      if (!record->ok()) continue;
      platform::DirectoryRecord entry = std::move(*record).value();
      if (entry.name() == ".git") continue;
      const std::string child = relative.empty() ? std::string(entry.name()) : relative + "/" + std::string(entry.name());
      const bool is_dir = entry.kind == platform::FileKind::Directory;
      const std::string path = entry.path;
      const WalkEntry walk_entry = WalkEntry::raw_from_listing(1, std::move(entry));
      const IgnoreVerdict verdict = handle.verdict_for_entry(walk_entry);
      const RuleVerdict files = handle.ignore_file_verdict(path, is_dir);
      outcome.visited.push_back({child, is_dir, files.is_none() ? '-' : files.is_ignore() ? 'i' : 'w'});
      if (verdict.is_ignore()) continue;
      if (!is_dir) {
        outcome.kept.insert(child);
        continue;
      }
      if (run("test -e '" + path + "/.git'")) continue;
      Ignore::Entered entered = handle.enter_dir(path);
      EXPECT_FALSE(entered.error.has_value()) << path;
      stack.emplace_back(std::move(entered.handle), child);
    }
  }
  return outcome;
}

// The variables the tests point at their scratch trees.
const char* const kGitVariables[] = {"HOME",    "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_CEILING_DIRECTORIES",
                                     "XDG_CONFIG_HOME", "GIT_DIR"};

// Each test changes the git variables through a ScopedEnvironment of its
// own; the fixture checks afterwards that the tests run after it in this
// process find every one of them as it was.
class TreeGitOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kGitVariables) before_.push_back(platform::environment_variable(name));
    if (!run("git --version >/dev/null 2>&1")) GTEST_SKIP() << "git is not installed";
  }
  void TearDown() override {
    for (std::size_t i = 0; i < before_.size(); ++i) {
      EXPECT_EQ(platform::environment_variable(kGitVariables[i]), before_[i])
          << kGitVariables[i] << " is not restored after the test";
    }
  }

 private:
  std::vector<std::optional<std::string>> before_;
};

// Checks the walk from `top` against git run in `git_dir`; `prefix` is
// `top` relative to `git_dir` ("" when the same).
void expect_agrees(const Ignore& at, const std::string& top, const std::string& git_dir, const std::string& label) {
  const WalkOutcome outcome = walk(at, top);
  const std::optional<std::string> listed = run("cd '" + top + "' && git ls-files -co --exclude-standard -z");
  ASSERT_TRUE(listed.has_value()) << label;
  std::set<std::string> expected;
  for (const std::string& path : split_nul(*listed)) {
    // A repository of its own is one entry to git; the walk leaves it.
    if (path.ends_with("/") || run("test -e '" + top + "/" + path + "/.git'")) continue;
    expected.insert(path);
  }
  EXPECT_EQ(outcome.kept, expected) << label << ": kept files differ from git ls-files";

  std::string input;
  for (const Visited& visited : outcome.visited) input += visited.relative + std::string(1, '\0');
  const std::string input_path = git_dir + "/../check_input_" + std::to_string(::getpid());
  FILE* file = std::fopen(input_path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(input.data(), 1, input.size(), file);
  std::fclose(file);
  const std::optional<std::string> checked = run("cd '" + top + "' && git check-ignore --no-index -v -n -z --stdin < '" +
                                                 input_path + "'; test $? -le 1");
  std::remove(input_path.c_str());
  ASSERT_TRUE(checked.has_value()) << label;
  const std::vector<std::string> fields = split_nul(*checked);
  ASSERT_GE(fields.size(), outcome.visited.size() * 4) << label;
  for (std::size_t i = 0; i < outcome.visited.size(); ++i) {
    const std::string& pattern = fields[i * 4 + 2];
    const char expected_code = pattern.empty() ? '-' : pattern[0] == '!' ? 'w' : 'i';
    EXPECT_EQ(outcome.visited[i].verdict, expected_code)
        << label << ": " << outcome.visited[i].relative << " (git: " << fields[i * 4] << ":" << fields[i * 4 + 1]
        << " " << pattern << ")";
  }
}

TEST_F(TreeGitOracle, RepositoryWithNestedRepositoryWorktreeAndSubmodule) {
  platform::testing::ScratchDirectory scratch("ignore_tree_git");
  const std::string s = scratch.path();
  ASSERT_TRUE(scratch.make_directory("home"));
  ASSERT_TRUE(scratch.write_file("config", "[user]\n\tname = t\n\temail = t@t\n[protocol \"file\"]\n\tallow = always\n"
                                           "[init]\n\tdefaultBranch = main\n[core]\n\texcludesfile = " +
                                               s + "/global_ignore\n"));
  // Anchored global rules are relative to the top of the repository walked.
  ASSERT_TRUE(scratch.write_file("global_ignore", "*.glob\n!keep.glob\n/top.g1\n/sub/c.g1\n"));
  platform::testing::ScopedEnvironment environment;
  environment.set("HOME", s + "/home");
  environment.set("GIT_CONFIG_GLOBAL", s + "/config");
  environment.set("GIT_CONFIG_SYSTEM", s + "/none");
  environment.set("GIT_CEILING_DIRECTORIES", s);
  environment.set("XDG_CONFIG_HOME", std::nullopt);
  environment.set("GIT_DIR", std::nullopt);

  const std::string quiet = " >/dev/null 2>&1";
  ASSERT_TRUE(run("git init -q '" + s + "/repo'" + quiet));
  ASSERT_TRUE(run("git init -q '" + s + "/subsrc' && cd '" + s + "/subsrc' && echo x > f && git add f && "
                  "git commit -qm s" + quiet));
  const std::vector<std::pair<std::string, std::string>> files = {
      {"repo/.gitignore", "*.log\n!keep.log\nbuild/\n/anchored\nd/**\nsub/only/\n*.glob2\n"},
      {"repo/sub/.gitignore", "!x.log\n*.tmp\n/local\n"},
      {"repo/sub/deep/.gitignore", "!*.tmp\n"},
      {"repo/a.log", ""}, {"repo/keep.log", ""}, {"repo/plain", ""}, {"repo/anchored", ""},
      {"repo/excluded1", ""}, {"repo/t.glob", ""}, {"repo/keep.glob", ""}, {"repo/build/o", ""},
      {"repo/d/e/f", ""}, {"repo/d/g", ""}, {"repo/sub/x.log", ""}, {"repo/sub/y.log", ""},
      {"repo/sub/a.tmp", ""}, {"repo/sub/anchored", ""}, {"repo/sub/local", ""}, {"repo/sub/deep/b.tmp", ""},
      {"repo/sub/deep/local", ""}, {"repo/sub/build/o", ""}, {"repo/sub/only/z", ""}, {"repo/sub/excluded2", ""},
      {"repo/sub/t.glob", ""}, {"repo/sub/plain", ""}, {"repo/sub/deep/plain", ""},
      {"repo/nested/.gitignore", "*.n\n"}, {"repo/nested/a.n", ""}, {"repo/nested/a.log", ""},
      {"repo/nested/plain", ""}, {"repo/nested/inner/a.tmp", ""},
      {"repo/top.g1", ""}, {"repo/c.g1", ""}, {"repo/sub/top.g1", ""}, {"repo/sub/c.g1", ""},
      {"repo/sub/deep/c.g1", ""}, {"repo/nested/top.g1", ""}, {"repo/nested/sub/c.g1", ""},
  };
  for (const auto& [path, contents] : files) {
    ASSERT_TRUE(run("mkdir -p \"$(dirname '" + s + "/" + path + "')\""));
    ASSERT_TRUE(scratch.write_file(path, contents)) << path;
  }
  ASSERT_TRUE(run("git init -q '" + s + "/repo/nested'" + quiet));
  ASSERT_TRUE(scratch.write_file("repo/.git/info/exclude", "excluded*\n"));
  ASSERT_TRUE(scratch.write_file("repo/nested/.git/info/exclude", "plain\n"));
  ASSERT_TRUE(run("cd '" + s + "/repo' && git add .gitignore sub/.gitignore sub/deep/.gitignore plain && "
                  "git commit -qm c && git submodule add -q ../subsrc subm && git worktree add -q ../wt" + quiet));
  ASSERT_TRUE(scratch.write_file("repo/.git/modules/subm/info/exclude", "*.sx\n"));
  ASSERT_TRUE(scratch.write_file("repo/subm/a.sx", ""));
  ASSERT_TRUE(scratch.write_file("repo/subm/b", ""));
  ASSERT_TRUE(scratch.write_file("wt/excluded3", ""));
  ASSERT_TRUE(scratch.write_file("wt/w.log", ""));
  ASSERT_TRUE(scratch.write_file("wt/kept", ""));

  IgnoreRootBuilder builder;
  builder.settings().skip_hidden = false;
  const Ignore root = builder.build(std::string("."));
  const auto enter = [&](const std::string& top) {
    Ignore::Entered parents = root.add_parents(top);
    EXPECT_FALSE(parents.error.has_value()) << top;
    Ignore::Entered at = parents.handle.enter_dir(top);
    EXPECT_FALSE(at.error.has_value()) << top;
    return at.handle;
  };
  const Ignore repo = enter(s + "/repo");
  expect_agrees(repo, s + "/repo", s + "/repo", "repository");
  expect_agrees(enter(s + "/repo/sub"), s + "/repo/sub", s + "/repo", "walk root sub");
  expect_agrees(enter(s + "/repo/sub/deep"), s + "/repo/sub/deep", s + "/repo", "walk root sub/deep");
  expect_agrees(repo.enter_dir(s + "/repo/nested").handle, s + "/repo/nested", s + "/repo/nested", "nested");
  expect_agrees(repo.enter_dir(s + "/repo/subm").handle, s + "/repo/subm", s + "/repo/subm", "submodule");
  expect_agrees(enter(s + "/wt"), s + "/wt", s + "/wt", "worktree");
}

// Random trees with random ".gitignore" files in random directories, a
// random "info/exclude" and a random global excludes file, walked from the
// top and from a directory below it.
TEST_F(TreeGitOracle, RandomTreesAgreeWithGit) {
  platform::testing::ScratchDirectory scratch("ignore_tree_random");
  const std::string s = scratch.path();
  platform::testing::ScopedEnvironment environment;
  environment.set("HOME", s);
  environment.set("GIT_CONFIG_GLOBAL", "/dev/null");
  environment.set("GIT_CONFIG_SYSTEM", s + "/none");
  environment.set("GIT_CEILING_DIRECTORIES", s);
  const std::vector<std::string> dir_names = {"a", "b", "c", "d", "sub"};
  const std::vector<std::string> file_names = {"x", "y.c", "y.o", "z.log", "keep.log", "a", "d", "t.tmp", "sub"};
  const std::vector<std::string> rules = {"*.o",  "!y.o",   "*.log", "!keep.log", "a",     "a/",    "/a",
                                          "d/**", "**/x",   "sub/x", "!x",        "b/*",   "*.tmp", "!/t.tmp",
                                          "c/",   "!c/",    "/sub/a", "*",        "!*.c",  "!*/",   "sub/**/x",
                                          "b",    "!d",     "x/",    "/d/",       "a/**/y.c", "#x", ""};
  std::mt19937 rng(3636);
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  const auto rule_text = [&] {
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 5)(rng);
    for (int i = 0; i < count; ++i) text += pick(rules) + "\n";
    return text;
  };
  for (int round = 0; round < 40; ++round) {
    const std::string top = s + "/r" + std::to_string(round);
    ASSERT_TRUE(run("git init -q '" + top + "' >/dev/null 2>&1"));
    std::vector<std::string> dirs = {""};
    for (int i = 0; i < 8; ++i) {
      const std::string parent = pick(dirs);
      if (std::count(parent.begin(), parent.end(), '/') >= 2) continue;
      const std::string dir = parent.empty() ? pick(dir_names) : parent + "/" + pick(dir_names);
      if (std::find(dirs.begin(), dirs.end(), dir) != dirs.end()) continue;
      if (run("test -e '" + top + "/" + dir + "'")) continue;  // a file of that name
      ASSERT_TRUE(run("mkdir -p '" + top + "/" + dir + "'"));
      dirs.push_back(dir);
    }
    std::string description;
    for (const std::string& dir : dirs) {
      const std::string prefix = dir.empty() ? "" : dir + "/";
      for (const std::string& name : file_names) {
        if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) continue;
        if (run("test -e '" + top + "/" + prefix + name + "'")) continue;
        ASSERT_TRUE(scratch.write_file("r" + std::to_string(round) + "/" + prefix + name, ""));
      }
      if (dir.empty() || std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
        const std::string text = rule_text();
        ASSERT_TRUE(scratch.write_file("r" + std::to_string(round) + "/" + prefix + ".gitignore", text));
        description += "--- " + prefix + ".gitignore\n" + text;
      }
    }
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
      const std::string text = rule_text();
      ASSERT_TRUE(scratch.write_file("r" + std::to_string(round) + "/.git/info/exclude", text));
      description += "--- info/exclude\n" + text;
    }
    // A global excludes file in one round of two, named by an absolute path
    // or by a relative one, which git resolves against the top.
    const std::string config = s + "/config" + std::to_string(round);
    ASSERT_TRUE(scratch.write_file("config" + std::to_string(round), ""));
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
      const std::string text = rule_text();
      const bool relative = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
      const std::string stored = relative ? "r" + std::to_string(round) + "/excludes" : "excludes" + std::to_string(round);
      ASSERT_TRUE(scratch.write_file(stored, text));
      ASSERT_TRUE(scratch.write_file("config" + std::to_string(round),
                                     "[core]\n\texcludesfile = " + (relative ? "excludes" : s + "/" + stored) + "\n"));
      description += "--- global excludes (" + std::string(relative ? "relative" : "absolute") + ")\n" + text;
    }
    environment.set("GIT_CONFIG_GLOBAL", config);
    IgnoreRootBuilder builder;
    builder.settings().skip_hidden = false;
    const Ignore root = builder.build(std::string("."));
    for (const std::string& start : {std::string(""), dirs.back()}) {
      const std::string walk_root = start.empty() ? top : top + "/" + start;
      // git lists nothing in an ignored directory; a walk root is never ignored.
      if (!start.empty() && run("cd '" + top + "' && git check-ignore -q --no-index '" + start + "'")) continue;
      Ignore::Entered at = root.add_parents(walk_root);
      at = at.handle.enter_dir(walk_root);
      expect_agrees(at.handle, walk_root, top, "round " + std::to_string(round) + " from /" + start + "\n" +
                                                   description);
    }
  }
}

}  // namespace
}  // namespace zk::ignore
