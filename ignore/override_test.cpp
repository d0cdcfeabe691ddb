// Override globs: the rule set read inverted, the exclusion of unmatched
// files once a plain glob exists, --iglob after --glob, and the texts of
// their errors, as one table of glob lists and entries.
#include "ignore/override.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zk::ignore {
namespace {

struct Glob {
  std::string_view text;
  // Switches the builder to case-insensitive from this glob on. Nothing switches it back, so the
  // later globs of the same list ignore case too.
  bool case_insensitive = false;
};

// Builds the set from the globs in list order, which matters because a later match overrides an
// earlier one. A glob that fails to add is reported without stopping the test, since a fatal
// assertion cannot be used in a function that returns a value.
OverrideGlobs overrides_of(const std::vector<Glob>& globs) {
  OverrideGlobsBuilder builder("");
  for (const Glob& glob : globs) {
    // Must come before the add: the setting affects only globs added after it.
    if (glob.case_insensitive) builder.set_case_insensitive(true);
    platform::Result<void, IgnoreError> added = builder.add(glob.text);
    if (!added.ok()) ADD_FAILURE() << glob.text << ": " << added.error().display();
  }
  return builder.build().value();
}

TEST(OverrideGlobs, Verdicts) {
  struct Row {
    const char* name;
    std::vector<Glob> globs;
    std::string_view path;
    bool is_dir;
    char verdict;  // '-' none, 'i' ignore, 'w' whitelist
    // Tells the two kinds of exclusion apart: true when a "!" glob matched, false when a file was
    // excluded because no glob matched, which leaves the decider null.
    bool decided_by_a_glob;
  };
  // For "*.rs" and deep/er/a.txt the rule set answers None, but its ignore count is 1 and the
  // entry is a file, so the result is Ignore with a null decider. With "!*.log" alone the count is
  // 0 and a.txt stays None.
  const std::vector<Row> rows = {
      {"only exclusions leave the rest undecided", {{"!*.log"}}, "a.txt", false, '-', false},
      {"an exclusion excludes", {{"!*.log"}}, "d/a.log", false, 'i', true},
      {"a plain glob includes", {{"*.rs"}}, "src/a.rs", false, 'w', true},
      {"a plain glob excludes other files", {{"*.rs"}}, "deep/er/a.txt", false, 'i', false},
      {"but leaves directories undecided", {{"*.rs"}}, "src", true, '-', false},
      {"a plain glob can include a directory", {{"src"}}, "src", true, 'w', true},
      {"iglob decides after glob", {{"*.txt"}, {"!*.TXT", true}}, "a.txt", false, 'i', true},
      {"iglob ignores case", {{"*.MD", true}}, "x/readme.md", false, 'w', true},
      {"glob keeps case", {{"*.MD"}}, "x/readme.md", false, 'i', false},
      {"escaped hash", {{"\\#x"}}, "#x", false, 'w', true},
      {"directory glob for a directory", {{"out/"}}, "out", true, 'w', true},
      {"directory glob includes no file", {{"out/"}}, "out", false, 'i', false},
      {"directory glob excludes no file", {{"!out/"}}, "out", false, '-', false},
  };
  for (const Row& row : rows) {
    const OverrideGlobs globs = overrides_of(row.globs);
    const RuleVerdict verdict = globs.matched(row.path, row.is_dir);
    const char got = verdict.is_none() ? '-' : verdict.is_ignore() ? 'i' : 'w';
    EXPECT_EQ(got, row.verdict) << row.name;
    EXPECT_EQ(verdict.decider() != nullptr, row.decided_by_a_glob) << row.name;
    // `matched_file` fixes `is_dir` to false, so it can be compared only on rows for files.
    if (!row.is_dir) {
      EXPECT_EQ(globs.matched_file(row.path).code(), verdict.code()) << row.name;
    }
  }
}

// Both lines are accepted but add no rule, so `matched` returns None before it looks at the path.
TEST(OverrideGlobs, CommentsAndEmptySets) {
  OverrideGlobsBuilder builder("");
  ASSERT_TRUE(builder.add("#x").ok());
  ASSERT_TRUE(builder.add("!").ok()) << "a lone \"!\" names nothing";
  const OverrideGlobs globs = builder.build().value();
  EXPECT_TRUE(globs.is_empty());
  EXPECT_TRUE(globs.matched("#x", false).is_none());
  EXPECT_TRUE(OverrideGlobs::empty().matched_file("anything").is_none()) << "no --pre-glob: every file preprocessed";
}

// The counts are those of the rule set before inversion: the plain glob counts as an ignore
// although its verdict is Whitelist.
TEST(OverrideGlobs, CountsAndRoot) {
  OverrideGlobsBuilder builder("./here");
  ASSERT_TRUE(builder.add("*.a").ok());
  ASSERT_TRUE(builder.add("!*.b").ok());
  ASSERT_TRUE(builder.add("!*.c").ok());
  const OverrideGlobs globs = builder.build().value();
  EXPECT_EQ(globs.ignore_count(), 1u);
  EXPECT_EQ(globs.whitelist_count(), 2u);
  EXPECT_EQ(globs.rule_set().root(), "here");
  EXPECT_TRUE(globs.matched("here/x.a", false).is_whitelist());
  EXPECT_TRUE(globs.matched("./here/d/x.b", false).is_ignore());
}

TEST(OverrideGlobs, ErrorsCarryTheGlobOnly) {
  struct Row {
    std::string_view glob, display;
  };
  const Row rows[] = {
      {"[", "error parsing glob '[': unclosed character class; missing ']'"},
      {"!a[", "error parsing glob '!a[': unclosed character class; missing ']'"},
      {"a{b", "error parsing glob 'a{b': unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"},
  };
  for (const Row& row : rows) {
    OverrideGlobsBuilder builder("");
    platform::Result<void, IgnoreError> added = builder.add(row.glob);
    // Fatal, because the next lines read the error, which exists only on failure.
    ASSERT_FALSE(added.ok()) << row.glob;
    EXPECT_EQ(added.error().kind(), IgnoreError::Kind::Glob) << "no path, no line number";
    EXPECT_EQ(added.error().display(), row.display);
  }
}

}  // namespace
}  // namespace zk::ignore
