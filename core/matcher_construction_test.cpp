// Matcher construction from argument vectors as one table: which path the
// patterns take (plain literals or parsing), what the built matcher
// matches, its line terminator, and the exact failure texts with their
// hints, for each engine choice.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/high_args.h"
#include "core/testing/records.h"

namespace zk::core {
namespace {

// The record of `args` with the current directory as the explicit path, so
// that standard input is never consulted.
HighLevelArgs record_of(std::vector<std::string> args) {
  // The path goes last so that a bare pattern, as in the row {"a.b"}, stays the first positional
  // argument; in front, "." would be taken as the pattern itself. The vector is a copy, so the
  // caller's row keeps its own arguments.
  args.push_back(".");
  // Here `testing` is the project's own namespace and not GoogleTest's, which is why PrintToString
  // is called with a leading `::` further down. Without the qualifier this call would find the
  // enclosing function and recurse.
  return testing::record_of(args);
}

// Begins with the blank line that parts it from the message, so a row can append it straight to
// the error text.
const std::string kMultilineHint =
    "\n\nConsider enabling multiline mode with the --multiline flag (or -U for short).\n"
    "When multiline mode is enabled, new line characters can be matched.";
const std::string kTextHint =
    "\n\nConsider enabling text mode with the --text flag (or -a for short). Otherwise,\n"
    "binary detection is enabled and matching a NUL byte is impossible.";
const std::string kPcre2 = "PCRE2 is not available in this build of zarnok";


// CRLF is asked about before the byte, so such a terminator is never named by its byte alone. A
// matcher that reports no terminator gives "none", which differs from the "" of failing rows.
std::string terminator_name(const std::optional<matcher::LineTerminator>& terminator) {
  if (!terminator) return "none";
  if (terminator->is_crlf()) return "CRLF";
  return terminator->as_byte() == 0 ? "NUL" : terminator->as_byte() == '\n' ? "LF" : "other";
}

TEST(MatcherConstruction, Table) {
  struct Row {
    std::vector<std::string> args;
    // For a build that succeeds: the path taken, the terminator, texts that
    // match and texts that do not.
    bool plain_literals;
    // One of the names terminator_name returns. Rows that expect an error leave it empty and
    // plain_literals false; the loop moves on before it reads either.
    std::string terminator;
    std::vector<std::string> matching;
    std::vector<std::string> not_matching;
    // For a build that fails: its message.
    std::optional<std::string> error;
  };
  // Smart case is decided over the patterns together: the capital in Bar keeps foo case-sensitive
  // too, so FOO matches for {"-S", "foo"} but not once Bar is added. Each row with -i or -S
  // expects the parsing path, even {"-S", "Foo"}, whereas -x and -w keep plain literals on the
  // literal path.
  const Row rows[] = {
      {{"-e", "foo", "-e", "bar"}, true, "LF", {"xbar"}, {"fo"}, {}},
      {{"a.b"}, false, "LF", {"axb"}, {"ab"}, {}},
      {{"-F", "a.b"}, true, "LF", {"a.b"}, {"axb"}, {}},
      {{"-F", "-i", "a.b"}, false, "LF", {"A.B"}, {"axb"}, {}},
      {{"-i", "foo"}, false, "LF", {"FOO"}, {}, {}},
      {{"-S", "foo"}, false, "LF", {"FOO"}, {}, {}},
      {{"-S", "Foo"}, false, "LF", {"Foo"}, {"FOO"}, {}},
      {{"-S", "-e", "foo", "-e", "Bar"}, false, "LF", {"foo", "Bar"}, {"FOO", "bar"}, {}},
      {{"-x", "foo"}, true, "LF", {"foo"}, {"foox"}, {}},
      {{"-w", "foo"}, true, "LF", {"a foo b"}, {"foox"}, {}},
      {{"a\\nb"}, false, "", {}, {}, "the literal \"\\n\" is not allowed in a regex" + kMultilineHint},
      {{"-U", "a\\nb"}, false, "none", {"a\nb"}, {}, {}},
      {{"a\\x00b"}, false, "", {}, {}, "pattern contains \"\\0\" but it is impossible to match" + kTextHint},
      {{"-a", "a\\x00b"}, false, "LF", {std::string("a\0b", 3)}, {}, {}},
      // With NUL as the matcher's terminator the pattern syntax still ends
      // lines at LF.
      {{"--null-data", "a$"}, false, "NUL", {"xa\nb"}, {"ab"}, {}},
      {{"--crlf", "foo"}, true, "CRLF", {"foo"}, {}, {}},
      {{"\\Afoo"}, false, "none", {"foo"}, {"xfoo"}, {}},
      {{"-P", "foo"}, false, "", {}, {}, kPcre2},
      {{"--engine", "pcre2", "("}, false, "", {}, {}, kPcre2},
  };
  for (const Row& row : rows) {
    const std::string shown = ::testing::PrintToString(row.args);
    const HighLevelArgs args = record_of(row.args);
    auto built = args.build_matcher();
    if (row.error) {
      // The assertion ends the whole table, since the next line may read error() only from a
      // failed build. The EXPECT checks let the remaining rows run.
      ASSERT_FALSE(built.ok()) << "expected the error " << *row.error << " for " << shown;
      EXPECT_EQ(built.error().display(), *row.error) << "for " << shown;
      continue;
    }
    // The streamed operands are evaluated only when the assertion fails, so error() is not asked
    // of a successful build.
    ASSERT_TRUE(built.ok()) << "expected a matcher for " << shown << ", got " << built.error().display();
    const regexmatcher::RegexBackedMatcher& matcher = built.value();
    // Repeats the pattern step with the same configuration and patterns, because the path taken is
    // read from this result and not from the matcher.
    auto hir = regexmatcher::RegexBackedMatcherBuilder::build_hir(args.regex_matcher_config(), args.patterns);
    ASSERT_TRUE(hir.ok()) << shown;
    EXPECT_EQ(hir.value().plain_literals, row.plain_literals) << "literal path for " << shown;
    EXPECT_EQ(terminator_name(matcher.line_terminator()), row.terminator) << "line terminator for " << shown;
    for (const std::string& text : row.matching) {
      auto found = matcher.find_at(text, 0);
      EXPECT_TRUE(found.ok() && found.value().has_value())
          << shown << " should match " << ::testing::PrintToString(text);
    }
    // A search error fails the row here as well: found.ok() must hold even where no match is
    // expected.
    for (const std::string& text : row.not_matching) {
      auto found = matcher.find_at(text, 0);
      EXPECT_TRUE(found.ok() && !found.value().has_value())
          << shown << " should not match " << ::testing::PrintToString(text);
    }
  }
}

TEST(MatcherConstruction, AutoShowsBothEnginesFailures) {
  // The default engine's message is taken from a real build, so the comparison below checks how
  // the two failures are put together and not the wording of the first.
  const HighLevelArgs plain = record_of({"("});
  auto default_failure = plain.build_matcher();
  ASSERT_FALSE(default_failure.ok());
  // Parentheses pick the count-and-character constructor, giving 79 tildes; braces would make a
  // string of two characters.
  const std::string rule(79, '~');
  const HighLevelArgs automatic = record_of({"--engine", "auto", "("});
  auto failure = automatic.build_matcher();
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.error().display(),
            "regex could not be compiled with either the default regex engine or with PCRE2.\n\n"
            "default regex engine error:\n" +
                rule + "\n" + default_failure.error().display() + "\n" + rule +
                "\n\nPCRE2 regex engine error:\n" + kPcre2);
  // PCRE2's absence matters to "auto" only once the default engine has refused the pattern, so a
  // valid one still builds.
  EXPECT_TRUE(record_of({"--engine", "auto", "foo"}).build_matcher().ok());
}

TEST(MatcherConstruction, SyntaxErrorsOfPatternFileLinesNameTheLine) {
  // The record as pattern files leave it: "x(" on line 7 of the file "pats",
  // "a\\n" given on the command line.
  HighLevelArgs args = record_of({"-e", "foo", "-e", "x(", "-e", "a\\n"});
  args.pattern_files = {"elsewhere", "pats"};
  args.pattern_origins = {{0, 1}, {1, 7}, {}};
  // Two patterns are bad here, and the unclosed group is reported ahead of the "\n" in the third.
  auto failure = args.build_matcher();
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.error().display(), "pats:7: regex parse error:\n    x(\n     ^\nerror: unclosed group");
  // Errors of the patterns together, and of command-line patterns, name no
  // place.
  args.patterns = {"foo", "a(", "b\\n"};
  args.pattern_origins = {{0, 1}, {}, {1, 7}};
  failure = args.build_matcher();
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.error().display(), "regex parse error:\n    a(\n     ^\nerror: unclosed group");
  args.patterns = {"foo", "b\\n"};
  // The offending pattern does have an origin, {1, 7}, yet the message carries no "pats:7:"
  // because the ban on "\n" is checked for the patterns together.
  args.pattern_origins = {{0, 1}, {1, 7}};
  failure = args.build_matcher();
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.error().display(), "the literal \"\\n\" is not allowed in a regex" + kMultilineHint);
}

TEST(MatcherConstruction, ConfigurationTable) {
  const regexmatcher::RegexBackedConfig plain = record_of({"x"}).regex_matcher_config();
  // The defaults are 100 and 1000 times 2^20 bytes: 100 * 1048576 = 104857600, and ten times that
  // for the DFA limit.
  EXPECT_EQ(plain.size_limit, std::size_t{104857600});
  EXPECT_EQ(plain.dfa_size_limit, std::size_t{1048576000});
  EXPECT_EQ(plain.nest_limit, 250u);
  EXPECT_TRUE(plain.multi_line);
  EXPECT_TRUE(plain.unicode);
  // An optional that holds the byte 0, which bans NUL; this is not the empty optional that -a
  // produces below.
  EXPECT_EQ(plain.ban, std::optional<std::uint8_t>(0)) << "binary detection is on by default";
  EXPECT_FALSE(plain.dot_matches_new_line);

  const regexmatcher::RegexBackedConfig limits =
      record_of({"--regex-size-limit", "1M", "--dfa-size-limit", "2M", "--no-unicode", "-a", "x"})
          .regex_matcher_config();
  // The M suffix is binary: "1M" is 1 << 20 = 1048576 bytes, not 1000000.
  EXPECT_EQ(limits.size_limit, std::size_t{1} << 20);
  EXPECT_EQ(limits.dfa_size_limit, std::size_t{2} << 20);
  EXPECT_FALSE(limits.unicode);
  EXPECT_EQ(limits.ban, std::nullopt) << "-a searches binary data as text";

  EXPECT_TRUE(record_of({"-U", "--multiline-dotall", "x"}).regex_matcher_config().dot_matches_new_line);
  EXPECT_FALSE(record_of({"--multiline-dotall", "x"}).regex_matcher_config().dot_matches_new_line)
      << "dot-all applies only with multi-line search";
  const regexmatcher::RegexBackedConfig crlf_nul = record_of({"--crlf", "x"}).regex_matcher_config();
  EXPECT_TRUE(crlf_nul.crlf);
}

}  // namespace
}  // namespace zk::core
