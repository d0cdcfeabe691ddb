// Ignore rule sets: how each line is rewritten into a glob (one table), how
// files are read (byte-order mark, CRLF, a last line without "\n", a bad
// rule reported with its path and line while the rest applies, lines in
// other encodings, a failing read), how paths are made relative to the
// root, and which rule decides a path.
#include "ignore/rule_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/chunked_reader.h"
#include "platform/testing/scratch_directory.h"

namespace zk::ignore {
namespace {

// The rule a line gives, as "glob_text" with " dir" and " white" flags,
// "nothing" when it adds none, or "error: <display>".
std::string rule_of(std::string_view line, bool case_insensitive = false) {
  IgnoreRuleSetBuilder builder("");
  // The switch comes before add_line because a line is compiled with the switches in force when it
  // is added; set afterwards it would not affect this line.
  builder.set_case_insensitive(case_insensitive);
  platform::Result<void, IgnoreError> added = builder.add_line(std::nullopt, line);
  if (!added.ok()) return "error: " + added.error().display();
  // A success without a rule is how comments, blank lines and lines that name nothing show
  // themselves. This must be tested before back(), which is undefined on an empty vector.
  if (builder.rules().empty()) return "nothing";
  const IgnoreRule& rule = builder.rules().back();
  std::string out = rule.glob_text;
  // The flags are appended in a fixed order, so "!/x/" reads "x dir white" and never "x white
  // dir".
  if (rule.is_only_dir) out += " dir";
  if (rule.is_whitelist) out += " white";
  return out;
}

TEST(IgnoreRuleSetBuilder, AddLineRewritesEachLine) {
  struct Row {
    std::string_view line;
    std::string_view rule;
  };
  const Row rows[] = {
      {"#x", "nothing"},
      {"", "nothing"},
      {" \t ", "nothing"},
      {" #x", "**/ #x"},
      {"\\#x", "**/#x"},
      {"\\!x", "**/!x"},
      {"a\\ ", "**/a\\ "},
      {"a  ", "**/a"},
      {"foo\\  ", "**/foo\\ "},    // trimming stops at the escaped space
      {"a\\\\  ", "**/a\\\\"},     // an escaped backslash escapes no space
      {"a\xC2\xA0", "**/a"},       // U+00A0 is white space
      {"a\xA0", "**/a\xA0"},       // a lone Latin-1 byte is not
      {"!", "nothing"},
      {"/", "nothing"},
      {"\\/", "nothing"},
      {"//", "nothing"},
      {"!/", "nothing"},
      {"!\\/", "nothing"},
      {"x/", "**/x dir"},
      {"/x", "x"},
      {"/x/", "x dir"},
      {"!x", "**/x white"},
      {"!/x/", "x dir white"},
      {"a/b", "a/b"},
      {"a/b/", "a/b dir"},
      {"d/**", "d/**/*"},
      {"**", "**"},
      {"**/", "** dir"},
      {"**/x", "**/x"},
      {"x\\/", "**/x dir"},
      {"caf\xE9", "**/caf\xE9"},  // Latin-1: compiled as the bytes it is
      {"[", "**/["},               // an unclosed class is a literal here
      {"[z-a]", "error: error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
      {"!a[z-a]/", "error: error parsing glob '!a[z-a]/': invalid range; 'z' > 'a'"},
  };
  for (const Row& row : rows) EXPECT_EQ(rule_of(row.line), row.rule) << "line \"" << row.line << "\"";
}

TEST(IgnoreRuleSetBuilder, KeepsSourceAndRootWithoutCurrentDir) {
  IgnoreRuleSetBuilder builder("./a/b");
  EXPECT_EQ(builder.root(), "a/b");
  EXPECT_EQ(IgnoreRuleSetBuilder("./").root(), "");
  EXPECT_EQ(IgnoreRuleSetBuilder(".").root(), "");
  // Only the two trailing spaces leave the kept text. The "!" and "/" stay in source_text,
  // although they are taken out of the glob and turned into flags.
  ASSERT_TRUE(builder.add_line("src/.gitignore", "!x/  ").ok());
  const IgnoreRule& rule = builder.rules().at(0);
  EXPECT_EQ(rule.source_path, std::optional<std::string>("src/.gitignore"));
  EXPECT_EQ(rule.source_text, "!x/");
}

// One set built from `lines` (each must be accepted).
IgnoreRuleSet set_of(std::string_view root, const std::vector<std::string_view>& lines) {
  IgnoreRuleSetBuilder builder(root);
  for (std::string_view line : lines) {
    platform::Result<void, IgnoreError> added = builder.add_line(std::nullopt, line);
    // ASSERT macros work only in functions returning void, so a refused line is recorded as a
    // failure and the loop goes on with the rest.
    if (!added.ok()) ADD_FAILURE() << line << ": " << added.error().display();
  }
  platform::Result<IgnoreRuleSet, IgnoreError> built = builder.build();
  if (!built.ok()) ADD_FAILURE() << built.error().display();
  return std::move(built).value();
}

// The order matters: none is tested first, then ignore, and what is left must be a whitelist.
char verdict_char(const RuleVerdict& verdict) { return verdict.is_none() ? '-' : verdict.is_ignore() ? 'i' : 'w'; }

TEST(IgnoreRuleSet, LastMatchingRuleDecides) {
  struct Row {
    const char* name;
    std::vector<std::string_view> lines;
    std::string_view path;
    bool is_dir;
    char verdict;  // '-' none, 'i' ignore, 'w' whitelist
  };
  // The rows with "foo" and "!foo/" show the directory flag at work. For a directory the second
  // rule is last and gives 'w'; for a file it is passed over and the first gives 'i'. In the lone
  // bang row "!" adds no rule, so ".*" still decides for ".git". If "!" compiled to a whitelist
  // glob matching everything, it would win as the last rule.
  const std::vector<Row> rows = {
      {"name at any depth", {"foo"}, "a/b/foo", false, 'i'},
      {"directory rule for a directory", {"foo/"}, "a/foo", true, 'i'},
      {"directory rule not for a file", {"foo/"}, "a/foo", false, '-'},
      {"inner slash ties to the root", {"a/b"}, "a/b", false, 'i'},
      {"inner slash at no other depth", {"a/b"}, "x/a/b", false, '-'},
      {"leading slash ties to the root", {"/b"}, "x/b", false, '-'},
      {"leading slash", {"/b"}, "b", false, 'i'},
      {"below a directory", {"d/**"}, "d/x/y", false, 'i'},
      {"not the directory itself", {"d/**"}, "d", true, '-'},
      {"extension then whitelist", {"*.log", "!keep.log"}, "x/keep.log", false, 'w'},
      {"whitelist then extension", {"!keep.log", "*.log"}, "x/keep.log", false, 'i'},
      {"later directory rule hides nothing for a file", {"foo", "!foo/"}, "foo", false, 'i'},
      {"later directory rule decides for a directory", {"foo", "!foo/"}, "foo", true, 'w'},
      {"backslash is a name byte", {"a\\\\b"}, "a\\b", false, 'i'},
      {"backslash is no separator", {"/b"}, "a\\b", false, '-'},
      {"backslash ends no directory", {"b"}, "a\\b", false, '-'},
      {"Latin-1 rule and name", {"caf\xE9"}, "d/caf\xE9", false, 'i'},
      {"escaped trailing space", {"a\\ "}, "a ", false, 'i'},
      {"trimmed trailing space", {"a  "}, "a ", false, '-'},
      {"lone bang hides no dotfile", {".*", "!"}, ".git", true, 'i'},
      {"everything", {"**"}, "a/b/c", false, 'i'},
  };
  for (const Row& row : rows) {
    // The root is empty and no path here begins with "/" or "./", so strip_root changes nothing
    // and the rows test matching alone.
    const IgnoreRuleSet set = set_of("", row.lines);
    EXPECT_EQ(verdict_char(set.matched_stripped(set.strip_root(row.path), row.is_dir)), row.verdict) << row.name;
  }
}

TEST(IgnoreRuleSet, VerdictNamesItsRule) {
  const IgnoreRuleSet set = set_of("", {"*.c", "!main.c"});
  EXPECT_EQ(set.ignore_count(), 1u);
  EXPECT_EQ(set.whitelist_count(), 1u);
  // Both globs match "main.c", and the whitelist rule decides because it was added later. The
  // decider is a pointer into the set's own rules, so the set has to be alive while the verdict is
  // used.
  const RuleVerdict verdict = set.matched_stripped("main.c", false);
  ASSERT_TRUE(verdict.is_whitelist());
  EXPECT_EQ(verdict.decider()->source_text, "!main.c");
  // "x.c" matches only the first rule. Its glob_text is the rewritten form, where source_text
  // would be "*.c".
  EXPECT_EQ(set.matched_stripped("x.c", false).decider()->glob_text, "**/*.c");
}

TEST(IgnoreRuleSet, EmptySetMatchesNothing) {
  EXPECT_TRUE(IgnoreRuleSet::empty().is_empty());
  // The temporary set lives until the end of the full expression, long enough for is_none.
  EXPECT_TRUE(IgnoreRuleSet::empty().matched_stripped("anything", false).is_none());
  IgnoreRuleSetBuilder builder("root");
  // The comment line succeeds but adds no rule, so build gives the empty set and the builder's
  // root "root" is not carried over.
  ASSERT_TRUE(builder.add_line(std::nullopt, "# only a comment").ok());
  const IgnoreRuleSet set = builder.build().value();
  EXPECT_TRUE(set.is_empty());
  EXPECT_EQ(set.root(), "") << "the empty set keeps no root";
  EXPECT_TRUE(set.matched_stripped("root/x", true).is_none());
}

TEST(IgnoreRuleSet, StripRoot) {
  struct Row {
    std::string_view root, path, stripped;
  };
  // The root is removed only where a path component ends: "a/b" comes off "a/b/c/d" but not off
  // "a/bc/d". A path without "/" is a bare name and stays whole, so root "a" leaves "a" as it is,
  // while root "a/b" turns "a/b" into an empty path. Doubled slashes count as one, and a backslash
  // is a name byte, so "a\b" is a bare name too.
  const Row rows[] = {
      {"a/b", "a/b/c/d", "c/d"},  {"a/b", "./a/b/c", "c"},    {"a/b", "a/bc/d", "a/bc/d"},
      {"a/b", "x/y", "x/y"},      {"a/b", "b", "b"},          {"a/b", "a/b", ""},
      {"a", "a", "a"},            {"/abs", "/abs/x", "x"},    {"/abs", "abs/x", "abs/x"},
      {"", "./x/y", "x/y"},       {"", ".//x", "x"},          {"a\\b", "a\\b/c", "c"},
      {"a", "a\\b", "a\\b"},      {"a/b", "a//b/c", "c"},     {"", "x", "x"},
      {"abs", "/abs/x", "/abs/x"}, {"", "/abs/x", "abs/x"},
  };
  for (const Row& row : rows) {
    IgnoreRuleSetBuilder builder(row.root);
    // The rule itself is of no interest, but one is needed: a set without rules keeps no root, and
    // nothing could be stripped.
    ASSERT_TRUE(builder.add_line(std::nullopt, "x").ok());
    const IgnoreRuleSet set = builder.build().value();
    EXPECT_EQ(set.strip_root(row.path), row.stripped) << "root \"" << row.root << "\", path \"" << row.path << "\"";
  }
}

TEST(IgnoreRuleSet, PathsBelowTheRootMatchRelativeToIt) {
  // The builder stores the root as "proj", so paths written with and without "./" both lose it and
  // become "build".
  const IgnoreRuleSet set = set_of("./proj", {"/build", "src/gen/"});
  for (std::string_view path : {"proj/build", "./proj/build"}) {
    EXPECT_TRUE(set.matched_stripped(set.strip_root(path), false).is_ignore()) << path;
  }
  // The trailing "/" limits this rule to directories, so it matches only because is_dir is true.
  EXPECT_TRUE(set.matched_stripped(set.strip_root("proj/src/gen"), true).is_ignore());
  EXPECT_TRUE(set.matched_stripped(set.strip_root("build"), false).is_ignore()) << "a bare name is kept";
  // "proj" has no "/" and is kept as a bare name rather than becoming empty; neither glob matches
  // it.
  EXPECT_TRUE(set.matched_stripped(set.strip_root("proj"), false).is_none());
}

std::string read_rules(std::string_view contents, std::optional<IgnoreError>& error, std::size_t max_read = 0) {
  IgnoreRuleSetBuilder builder("");
  platform::testing::ChunkedReader reader(contents, max_read, 7);
  error = builder.add_from_reader("ig", reader);
  std::string out;
  // Each rule is closed by "|", so the text shows the number of rules as well as their order, and
  // no rules give an empty string.
  for (const IgnoreRule& rule : builder.rules()) out += rule.source_text + "|";
  return out;
}

TEST(IgnoreRuleSetBuilder, ReadsLinesOfAnyEncoding) {
  struct Row {
    const char* name;
    std::string_view contents;
    std::string_view rules;
  };
  // The literals are split after "\xBF" because a hex escape takes in every hex digit that
  // follows, and "a" and "b" are such digits. In the CRLF row "c\r\r\n" loses one "\r" with its
  // line end and the other to the trimming of trailing white space; the line holding only "\r\n"
  // adds nothing.
  const Row rows[] = {
      {"byte-order mark on line 1 only", "\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b\n", "a|\xEF\xBB\xBF" "b|"},
      {"CRLF", "a\r\nb\r\n\r\nc\r\r\n", "a|b|c|"},
      {"last line without a line end", "a\nb", "a|b|"},
      {"Latin-1 comment and rules read on", "# caf\xE9\nx\xE9\ny\n", "x\xE9|y|"},
      {"invalid UTF-8 in the middle", "a\n\xFF\xFE\nb\n", "a|\xFF\xFE|b|"},
      {"empty file", "", ""},
  };
  for (const Row& row : rows) {
    // Reads of one byte cut the three-byte mark and each "\r\n" apart, so the splitter has to join
    // the pieces before it can recognise either. The result must not depend on the read size.
    for (std::size_t max_read : {0, 1, 3}) {
      std::optional<IgnoreError> error;
      EXPECT_EQ(read_rules(row.contents, error, max_read), row.rules) << row.name << ", reads of " << max_read;
      // The streamed message is evaluated only when the check fails, that is when there is an
      // error, so the dereference never meets an empty optional.
      EXPECT_FALSE(error.has_value()) << row.name << ": " << error->display();
    }
  }
}

TEST(IgnoreRuleSetBuilder, BadLineIsReportedWithPathAndLineWhileTheRestApplies) {
  platform::testing::ScratchDirectory scratch("rule_set_test");
  const std::string path = scratch / ".gitignore";
  ASSERT_TRUE(scratch.write_file(".gitignore", "a\nb\n[z-a]\nc\n{x\n"));
  IgnoreRuleSetBuilder builder("");
  std::optional<IgnoreError> error = builder.add_file(path);
  ASSERT_TRUE(error.has_value());
  // Both problems arrive in one error, one per text line, each with its own path and line number.
  EXPECT_EQ(error->display(), path + ": line 3: error parsing glob '[z-a]': invalid range; 'z' > 'a'\n" + path +
                                  ": line 5: error parsing glob '{x': unclosed alternate group; missing '}' "
                                  "(maybe escape '{' with '[{]'?)");
  EXPECT_FALSE(error->is_io());
  ASSERT_EQ(builder.rules().size(), 3u);
  EXPECT_EQ(builder.rules()[2].source_text, "c");
  EXPECT_EQ(builder.rules()[2].source_path, std::optional<std::string>(path));
  // Each rule knows its line, counted over the lines that gave none.
  EXPECT_EQ(builder.rules()[0].line_number, 1u);
  EXPECT_EQ(builder.rules()[2].line_number, 4u);
  const IgnoreRuleSet set = builder.build().value();
  EXPECT_TRUE(set.matched_stripped("d/c", false).is_ignore());

  // A file that cannot be opened has no current line, so the text holds the path but no line
  // number.
  std::optional<IgnoreError> missing = IgnoreRuleSetBuilder("").add_file(scratch / "missing");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->display(), scratch / "missing" + ": No such file or directory (os error 2)");
  EXPECT_TRUE(missing->is_io());
}

TEST(IgnoreRuleSetBuilder, FailedReadStopsAtItsLine) {
  IgnoreRuleSetBuilder builder("");
  platform::testing::FailingReader reader("a\nb\npartial", platform::IoError::other("disk gone"));
  std::optional<IgnoreError> error = builder.add_from_reader("f", reader);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->display(), "f: line 3: disk gone");
  EXPECT_TRUE(error->is_io()) << "callers that drop I/O errors drop it";
  EXPECT_EQ(builder.rules().size(), 2u) << "the lines before it stay";

  IgnoreRuleSetBuilder unnamed("");
  platform::testing::FailingReader again("x", platform::IoError::other("gone"));
  const std::optional<IgnoreError> unnamed_error = unnamed.add_from_reader("", again);
  ASSERT_TRUE(unnamed_error.has_value());
  EXPECT_EQ(unnamed_error->display(), "line 1: gone") << "no path layer without a path";
}

TEST(IgnoreRuleSetBuilder, BuildsAgainAfterMoreLines) {
  IgnoreRuleSetBuilder builder("");
  ASSERT_TRUE(builder.add_line(std::nullopt, "a").ok());
  const IgnoreRuleSet first = builder.build().value();
  // build leaves the builder usable, so the second set holds both rules while the first keeps the
  // single rule it was built with.
  ASSERT_TRUE(builder.add_line(std::nullopt, "b").ok());
  const IgnoreRuleSet second = builder.build().value();
  EXPECT_TRUE(first.matched_stripped("b", false).is_none());
  EXPECT_TRUE(second.matched_stripped("b", false).is_ignore());
  EXPECT_EQ(first.rules().size(), 1u);
}

TEST(IgnoreRuleSetBuilder, CaseInsensitiveLines) {
  IgnoreRuleSetBuilder builder("");
  ASSERT_TRUE(builder.add_line(std::nullopt, "*.TXT").ok());
  // The switch acts on later lines only: "*.TXT" stays case-sensitive and misses "a.txt", while
  // "*.MD" matches "a.md" in the same set.
  builder.set_case_insensitive(true);
  ASSERT_TRUE(builder.add_line(std::nullopt, "*.MD").ok());
  const IgnoreRuleSet set = builder.build().value();
  EXPECT_TRUE(set.matched_stripped("a.txt", false).is_none());
  EXPECT_TRUE(set.matched_stripped("a.md", false).is_ignore());
}

}  // namespace
}  // namespace zk::ignore
