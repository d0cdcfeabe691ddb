// Rule sets held against git. Each round makes a scratch repository with a
// generated tree and one generated .gitignore, then checks two things:
// - the files a top-down walk keeps (never entering .git or an ignored
//   directory) are those `git ls-files -o --exclude-standard` lists;
// - the verdict for every path the walk visits is the one
//   `git check-ignore --no-index -v -n` reports (a "!" pattern whitelists).
// The generator includes Latin-1 rules and names, escapes, trailing spaces
// and the lines that name nothing ("!", "/", "\/", "//"); it leaves out what
// this matcher deliberately does differently: classes holding '/' or
// non-ASCII bytes, negated classes, a "\" before a trailing "/", and
// case-insensitive sets.
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/rule_set.h"
#include "ignore/git_oracle_support.h"
#include "platform/directory.h"
#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

using testing::run;
using testing::split_nul;

const std::vector<std::string> kNames = {"a",   "b",  "ab", "a.c",       "b.h",          ".hid", "x y",
                                          "#n",  "!n", "a ", "caf\xE9",  "\xC3\xA9.c",   "d",    "sub",
                                          "foo ", "c[1]", "e.log", "keep.log"};
const std::vector<std::string> kDirs = {"d", "sub", "a", "caf\xE9", ".hid", "e"};

const std::vector<std::string> kPatterns = {
    "a", "b*", "*.c", "?b", "[ab]", "[a-c].h", "a*", "*", ".*", "d", "sub", "caf\xE9", "\xC3\xA9*",
    "x y", "\\#n", "\\!n", "a\\ ", "foo\\  ", "c\\[1]", "*.log", "keep.log", "**", "e", "[!]", "ab  "};

std::string pick(std::mt19937& rng, const std::vector<std::string>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}
bool chance(std::mt19937& rng, int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; }

std::string generate_rule(std::mt19937& rng) {
  switch (std::uniform_int_distribution<int>(0, 19)(rng)) {
    case 0: return "!";
    case 1: return "/";
    case 2: return "\\/";
    case 3: return "//";
    case 4: return "# " + pick(rng, kPatterns);
    case 5: return "";
    default: break;
  }
  std::string rule = pick(rng, kPatterns);
  if (rule == "[!]") rule = "x";  // a negated class: left out
  switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
    case 0: rule = pick(rng, kDirs) + "/" + rule; break;
    case 1: rule = "**/" + rule; break;
    case 2: rule = pick(rng, kDirs) + "/**"; break;
    case 3: rule = pick(rng, kDirs) + "/**/" + rule; break;
    default: break;
  }
  // A trailing "/" after an escaped space or after a trailing space changes
  // what the trimming sees; keep those lines as they are.
  const bool ends_in_space = rule.back() == ' ';
  if (!ends_in_space && chance(rng, 20)) rule += "/";
  if (!ends_in_space && chance(rng, 15) && rule.find('/') == std::string::npos) rule = "/" + rule;
  if (chance(rng, 25)) rule = "!" + rule;
  return rule;
}

// A verdict as one character: '-' none, 'i' ignore, 'w' whitelist.
char code_of(const RuleVerdict& verdict) { return verdict.is_none() ? '-' : verdict.is_ignore() ? 'i' : 'w'; }

class GitOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!run("git --version >/dev/null 2>&1")) GTEST_SKIP() << "git is not installed";
  }
};

TEST_F(GitOracle, WalkAndVerdictsAgreeWithGit) {
  platform::testing::ScratchDirectory scratch("rule_set_git_test");
  const std::string env = "cd '" + scratch.path() + "/repo' && HOME='" + scratch.path() + "' XDG_CONFIG_HOME='" +
                          scratch.path() + "/xdg' GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null ";
  std::map<char, int> seen;  // how often git gave each verdict
  for (unsigned round = 0; round < 60; ++round) {
    std::mt19937 rng(round);
    std::system(("rm -rf '" + scratch.path() + "/repo'").c_str());
    ASSERT_TRUE(scratch.make_directory("repo"));
    ASSERT_TRUE(run(env + "git init -q"));
    // The tree: files at the root and in directories up to two deep.
    std::vector<std::string> dirs = {""};
    for (int i = 0; i < 6; ++i) {
      const std::string parent = pick(rng, dirs);
      const std::string dir = parent + pick(rng, kDirs) + "/";
      if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end() && std::count(dir.begin(), dir.end(), '/') <= 2) {
        scratch.make_directory("repo/" + dir.substr(0, dir.size() - 1));
        dirs.push_back(dir);
      }
    }
    for (int i = 0; i < 30; ++i) scratch.write_file("repo/" + pick(rng, dirs) + pick(rng, kNames), "x");
    std::string rules;
    const int rule_count = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int i = 0; i < rule_count; ++i) rules += generate_rule(rng) + "\n";
    ASSERT_TRUE(scratch.write_file("repo/.gitignore", rules));

    const std::string root = scratch / "repo";
    IgnoreRuleSetBuilder builder(root);
    std::optional<IgnoreError> error = builder.add_file(root + "/.gitignore");
    ASSERT_FALSE(error.has_value()) << error->display() << "\nrules:\n" << rules;
    const IgnoreRuleSet set = builder.build().value();

    // The walk, top down, sorted so that the comparison does not depend on
    // listing order.
    std::set<std::string> kept;
    std::map<std::string, char> verdicts;
    std::vector<std::string> pending = {root};
    while (!pending.empty()) {
      const std::string dir = pending.back();
      pending.pop_back();
      platform::DirectoryListing listing = platform::DirectoryListing::open(dir).value();
      while (auto record = listing.next()) {
        const platform::DirectoryRecord& entry = record->value();
        if (dir == root && entry.name() == ".git") continue;
        const bool is_dir = entry.kind == platform::FileKind::Directory;
        const std::string_view relative = std::string_view(entry.path).substr(root.size() + 1);
        // An empty set keeps no root, so only a set with rules is asked to
        // strip it.
        if (!set.is_empty()) {
          EXPECT_EQ(set.strip_root(entry.path), relative);
        }
        const RuleVerdict verdict = set.matched_stripped(relative, is_dir);
        verdicts[std::string(relative)] = code_of(verdict);
        if (verdict.is_ignore()) continue;
        if (is_dir) {
          pending.push_back(entry.path);
        } else {
          kept.insert(std::string(relative));
        }
      }
    }

    const std::optional<std::string> listed = run(env + "git ls-files -o --exclude-standard -z");
    ASSERT_TRUE(listed.has_value());
    const std::vector<std::string> git_files = split_nul(*listed);
    const std::set<std::string> git_kept(git_files.begin(), git_files.end());
    EXPECT_EQ(kept, git_kept) << "round " << round << ", rules:\n" << rules;

    std::string paths;
    for (const auto& [path, verdict] : verdicts) paths += path + '\0';
    ASSERT_TRUE(scratch.write_file("paths", paths));
    const std::optional<std::string> checked =
        run(env + "git check-ignore --no-index -v -n -z --stdin < '" + scratch.path() + "/paths' || test $? -eq 1");
    ASSERT_TRUE(checked.has_value());
    const std::vector<std::string> fields = split_nul(*checked);
    ASSERT_EQ(fields.size() % 4, 0u);
    for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
      const std::string& pattern = fields[i + 2];
      const std::string& path = fields[i + 3];
      const char expected = pattern.empty() ? '-' : pattern[0] == '!' ? 'w' : 'i';
      ++seen[expected];
      EXPECT_EQ(verdicts[path], expected) << "round " << round << ", path \"" << path << "\", git's pattern \""
                                          << pattern << "\", rules:\n"
                                          << rules;
    }
  }
  EXPECT_GT(seen['i'], 100) << "the rounds ignore too little to test much";
  EXPECT_GT(seen['w'], 10) << "the rounds whitelist too little to test much";
  EXPECT_GT(seen['-'], 100);
}

}  // namespace
}  // namespace zk::ignore
