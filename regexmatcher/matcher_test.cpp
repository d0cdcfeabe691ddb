// The regex-backed matcher's construction and searches, case by case: the
// plain-literal path, smart case, the strip and ban under each terminator,
// every error text with its escapes, the non-matching bytes, the stored
// terminator, the word and whole-line wrappers, and the interface's
// operations.
#include "regexmatcher/matcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "matcher/captures.h"
#include "regex/meta/build_error.h"
#include "regex/nfa/build_error.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/pattern_text.h"
#include "regex/syntax/error.h"
#include "regex/syntax/unicode/escape.h"
#include "regex/util/input.h"
#include "regexmatcher/hir_steps.h"

namespace zk::regexmatcher {
namespace {

namespace hir = regex::syntax::hir;
using matcher::ByteSet;
using matcher::LineCandidate;
using matcher::LineTerminator;
using matcher::MatchRange;

// The base configuration for most tests: the defaults plus a newline terminator. It is returned by
// value, so a test can change options on its copy without affecting another test.
RegexBackedConfig lf_config() {
  RegexBackedConfig config;
  config.line_terminator = LineTerminator::byte('\n');
  return config;
}

// Builds or fails the test, but always hands back a usable matcher, so callers can chain a search
// onto the call. ADD_FAILURE is used because a fatal ASSERT needs a function returning void.
RegexBackedMatcher must_build(const RegexBackedConfig& config, const std::vector<std::string>& patterns) {
  auto built = RegexBackedMatcherBuilder::build(config, patterns);
  if (!built.ok()) {
    ADD_FAILURE() << "building " << (patterns.empty() ? "" : patterns[0]) << ": " << built.error().debug();
    // The type has no default constructor, so a matcher of the pattern "a" is returned after the
    // failure is recorded. Later expectations in that test then run against the wrong pattern, and
    // the first message is the one to read.
    return std::move(RegexBackedMatcherBuilder::build(RegexBackedConfig(), std::vector<std::string>{"a"})).value();
  }
  // The matcher cannot be copied, so the result is turned into an rvalue to move the value out.
  return std::move(built).value();
}

// The display of the build error of `patterns`, or "built" when it builds.
std::string error_text(const RegexBackedConfig& config, const std::vector<std::string>& patterns) {
  auto built = RegexBackedMatcherBuilder::build(config, patterns);
  return built.ok() ? "built" : built.error().display();
}

// Searches the haystack as one buffer from offset 0, not line by line, so a haystack with several
// lines matches when one of them does. The result is unwrapped unchecked because the matcher's
// error type is NoError.
bool matches(const RegexBackedMatcher& m, std::string_view haystack) {
  return m.find_at(haystack, 0).value().has_value();
}

TEST(RegexBackedBuild, PlainLiteralsAreNotParsed) {
  // build_hir stops before compilation, which lets the test see the expression and the
  // plain_literals flag; the finished matcher exposes neither.
  auto built = RegexBackedMatcherBuilder::build_hir(lf_config(), std::vector<std::string>{"foo", "bar"});
  ASSERT_TRUE(built.ok());
  EXPECT_TRUE(built.value().plain_literals);
  std::vector<hir::Hir> both;
  both.push_back(hir::Hir::literal("foo"));
  both.push_back(hir::Hir::literal("bar"));
  // The expected value goes through the same alternation constructor, so a simplification made
  // there applies to both sides. The comparison also fixes the order of the branches as the order
  // of the pattern list.
  EXPECT_EQ(built.value().hir, hir::Hir::alternation(std::move(both)));

  struct Row {
    std::vector<std::string> patterns;
    bool fixed;
    bool case_insensitive;
    bool plain;
  };
  // The last column is the flag the build should report. In the row with "x" and "a\nb" the
  // newline in the second pattern takes the whole list off the literal path, and the strip then
  // refuses it, so that row ends in an error instead of a flag.
  const Row rows[] = {
      {{"a.c"}, false, false, false},       // a meta character
      {{"a.c"}, true, false, true},         // fixed strings take it as it is
      {{"a.c"}, true, true, false},         // -i always parses, escaped
      {{"x", "a\nb"}, true, false, false},  // holds the terminator
      {{}, false, false, true},             // no patterns at all
      {{"", "caf\xC3\xA9"}, false, false, true},
  };
  for (const Row& row : rows) {
    RegexBackedConfig config = lf_config();
    config.fixed_strings = row.fixed;
    config.case_insensitive = row.case_insensitive;
    // The last pattern names the row, since in the row expected to fail it is the last one that
    // holds the terminator.
    const std::string name = row.patterns.empty() ? "no patterns" : row.patterns.back();
    auto out = RegexBackedMatcherBuilder::build_hir(config, row.patterns);
    if (!out.ok()) {
      // Only the parsed path refuses the terminator.
      EXPECT_FALSE(row.plain) << name;
      // The kind is checked as well, so a syntax error in the same place would not pass for the
      // refused newline.
      EXPECT_EQ(out.error().kind(), RegexBackedErrorKind::NotAllowed) << name << ": " << out.error().debug();
      continue;
    }
    EXPECT_EQ(out.value().plain_literals, row.plain) << name;
  }
  // -F with a.b matches the three characters literally; so does -F -i.
  RegexBackedConfig fixed = lf_config();
  fixed.fixed_strings = true;
  EXPECT_TRUE(matches(must_build(fixed, {"a.b"}), "xa.b"));
  EXPECT_FALSE(matches(must_build(fixed, {"a.b"}), "axb"));
  // Case folding needs the parser, so the text is escaped first: the dot stays a dot while the
  // letters fold. Hence "A.B" matches and "AxB" does not.
  fixed.case_insensitive = true;
  EXPECT_TRUE(matches(must_build(fixed, {"a.b"}), "A.B"));
  EXPECT_FALSE(matches(must_build(fixed, {"a.b"}), "AxB"));
  // No patterns: a matcher that never matches.
  EXPECT_FALSE(matches(must_build(lf_config(), {}), ""));
}

// Patterns whose every character stands for itself translate from their
// text without a parse: the expression (or the error) is the one their
// parse gives, which a group around each pattern forces.
TEST(RegexBackedBuild, LiteralTextsTranslateAsTheirParse) {
  // Awkward texts for a direct translation: a sigma with two lowercase forms, a titlecase digraph,
  // the Kelvin sign that folds to k, and a NUL whose string needs an explicit length. The literal
  // with \x9F is split in two because the following e would otherwise be read as another hex
  // digit.
  const std::vector<std::string> words = {"",        "a",      "ab",          "Kite",      "stra\xC3\x9F" "e",
                                          "\xCE\xA3\xCE\x91\xCE\xA3", "\xC3\xA9", "k1-", "\xC7\x85",
                                          "\xE2\x84\xAA", "x y",  "tab\t",       std::string("n\0l", 3),
                                          "cr\r",  "a\nb"};
  // These join the list only under fixed strings, where they are escaped. Read as syntax, "["
  // alone would fail to parse and the others would no longer stand for their own characters.
  const std::vector<std::string> metas = {"a.b", "(x)", "#c", "[", "a|b", "\\d", "^s$", "x{2}"};
  for (const bool fixed : {false, true}) {
    for (const bool insensitive : {true, false}) {
      for (const bool unicode : {true, false}) {
        // The terminators 'k' and '-' are ordinary characters that occur in the words, so the
        // strip meets them in texts such as "k1-". Under case folding it also meets k in the class
        // made from the K of "Kite".
        for (const std::optional<LineTerminator> terminator :
             {std::optional<LineTerminator>(LineTerminator::byte('\n')), std::optional<LineTerminator>(),
              std::optional<LineTerminator>(LineTerminator::byte('k')), std::optional<LineTerminator>(LineTerminator::crlf()),
              std::optional<LineTerminator>(LineTerminator::byte('-'))}) {
          for (const std::optional<std::uint8_t> ban : {std::optional<std::uint8_t>(), std::optional<std::uint8_t>(0)}) {
            RegexBackedConfig config;
            config.line_terminator = terminator;
            config.ban = ban;
            config.case_insensitive = insensitive;
            config.unicode = unicode;
            std::vector<std::string> patterns = words;
            if (fixed) patterns.insert(patterns.end(), metas.begin(), metas.end());
            config.fixed_strings = fixed;
            std::vector<std::string> grouped;
            for (const std::string& p : patterns) {
              // Parentheses are meta characters, so the group rules out the direct path. It is
              // non-capturing, so it adds no group to the expression; under fixed strings the text
              // inside is escaped to keep its literal meaning.
              grouped.push_back("(?:" + (fixed ? regex::syntax::unicode::escape(p) : p) + ")");
            }
            RegexBackedConfig parsed_config = config;
            // The texts in `grouped` are already escaped. With fixed strings left on, the added
            // group itself would be escaped and searched for as text.
            parsed_config.fixed_strings = false;
            const std::string what = std::string(fixed ? "fixed " : "") + (insensitive ? "-i " : "") +
                                     (unicode ? "unicode " : "bytes ") +
                                     (terminator ? terminator->debug() : "none") + (ban ? " ban" : "");
            // Growing prefixes are built so that a refused pattern late in the list does not hide
            // the earlier ones. Under the newline terminator, for example, the first 14 words hold
            // no newline, and the 15th, "a\nb", brings the refusal.
            for (std::size_t n = 1; n <= patterns.size(); ++n) {
              const std::span<const std::string> texts(patterns.data(), n);
              auto direct = RegexBackedMatcherBuilder::build_hir(config, texts);
              auto parsed = RegexBackedMatcherBuilder::build_hir(parsed_config, std::span<const std::string>(grouped.data(), n));
              // This must be fatal: the code below reads the value or the error of both results
              // based on `direct` alone.
              ASSERT_EQ(direct.ok(), parsed.ok()) << what << " " << n;
              if (!direct.ok()) {
                // The texts can be compared although the patterns differ by a group, because the
                // refusals of a terminator or a banned byte quote the byte and not the pattern.
                EXPECT_EQ(direct.error().display(), parsed.error().display()) << what << " " << n;
                continue;
              }
              // An expression made without parsing is outside this comparison, which concerns
              // translation on the other path. Both builds have still been required to agree on
              // success.
              if (direct.value().plain_literals) continue;
              // Equality is tested inside EXPECT_TRUE so that a failure prints both expressions
              // through hir::debug.
              EXPECT_TRUE(direct.value().hir == parsed.value().hir)
                  << what << " " << n << "\n" << hir::debug(direct.value().hir) << "\n" << hir::debug(parsed.value().hir);
            }
          }
        }
      }
    }
  }
}

TEST(RegexBackedBuild, SmartCaseScan) {
  struct Row {
    const char* pattern;
    // The two flags are, in order, whether an uppercase literal was seen and whether a literal was
    // seen at all: "foo" gives false and true, "Foo" true and true, "\w+" false and false.
    AstCaseScan scan;
  };
  // Only characters written as literals count, also as class members or range ends. "\p{Lu}"
  // matches uppercase letters yet sets neither flag, and in "(?i)x" the flag letter is ignored
  // while x counts.
  const Row rows[] = {
      {"foo", {false, true}},
      {"Foo", {true, true}},
      {"\\w+", {false, false}},
      {"[A-Z]", {true, true}},
      {"[a-z]", {false, true}},
      {"\xC3\x89", {true, true}},         // É
      {"\xC3\xA9", {false, true}},        // é
      {"\xCE\xA9", {true, true}},         // Ω
      {"[[:upper:]]", {false, false}},    // ASCII classes count for nothing
      {"\\p{Lu}\\d.", {false, false}},
      {"[a&&[B]]", {true, true}},         // nested classes and set operations
      {"(?i)x", {false, true}},
      {"\\x41", {true, true}},            // an escaped A is still an A
  };
  for (const Row& row : rows) {
    regex::syntax::ast::Parser parser;
    // The scan reads the syntax tree before translation, so parsing is enough here. The decoded
    // text is dereferenced unchecked, which requires each row to be valid UTF-8.
    auto parsed = parser.parse(*regex::syntax::ast::PatternText::from_utf8(row.pattern));
    ASSERT_TRUE(parsed.ok()) << row.pattern;
    EXPECT_EQ(scan_ast_for_case(parsed.value()), row.scan) << row.pattern;
  }
  // From here smart case is tested through whole builds: a lowercase pattern finds uppercase text,
  // and one uppercase letter in the pattern makes the search case-sensitive.
  RegexBackedConfig smart = lf_config();
  smart.case_smart = true;
  EXPECT_TRUE(matches(must_build(smart, {"foo"}), "FOO"));
  EXPECT_FALSE(matches(must_build(smart, {"Foo"}), "foo"));
  EXPECT_TRUE(matches(must_build(smart, {"\xC3\xA9"}), "\xC3\x89"));   // é finds É
  EXPECT_FALSE(matches(must_build(smart, {"\xC3\x89"}), "\xC3\xA9"));  // É does not find é
  // The scan covers every pattern: one uppercase pattern makes both sensitive.
  RegexBackedMatcher both = must_build(smart, {"foo", "Bar"});
  // "foo" alone would find "FOO", as shown above; the capital in "Bar" is what prevents it here.
  EXPECT_FALSE(matches(both, "FOO"));
  EXPECT_TRUE(matches(both, "foo"));
}

TEST(RegexBackedBuild, StripAndBanUnderEachTerminator) {
  struct Row {
    const char* name;
    std::optional<LineTerminator> terminator;
    std::optional<std::uint8_t> ban;
    bool fixed;
    // A std::string and not a C string, since some rows hold a raw NUL that would cut the text
    // short.
    std::string pattern;
    std::string expected;  // the error text, or "built"
  };
  const LineTerminator lf = LineTerminator::byte('\n');
  const LineTerminator crlf = LineTerminator::crlf();
  const LineTerminator nul = LineTerminator::byte(0);
  // The messages show the byte in escaped form: the expected text holds a backslash and an n, not
  // a line break.
  const std::string not_lf = "the literal \"\\n\" is not allowed in a regex";
  const std::string not_cr = "the literal \"\\r\" is not allowed in a regex";
  const std::string not_nul = "the literal \"\\0\" is not allowed in a regex";
  const std::string banned = "pattern contains \"\\0\" but it is impossible to match";
  // A class of one byte counts as a literal, so "[\n]" is refused while "[\na]" only loses its
  // newline. Under CRLF the class "[\r\n]" first loses CR, is left with LF alone and is refused
  // for LF. The ban also refuses a NUL under a star, though zero repetitions could match, but
  // accepts the two-byte class. With NUL both banned and the terminator, the ban's message is
  // expected.
  const Row rows[] = {
      {"escaped newline", lf, {}, false, "a\\nb", not_lf},
      {"class of the newline", lf, {}, false, "[\\n]", not_lf},
      {"class of newline and a", lf, {}, false, "[\\na]", "built"},
      {"dot is fine", lf, {}, false, "a.b", "built"},
      {"no terminator", {}, {}, false, "a\\nb", "built"},
      {"CR under CRLF", crlf, {}, false, "a\\rb", not_cr},
      {"LF under CRLF", crlf, {}, false, "a\\nb", not_lf},
      {"CR stripped before LF", crlf, {}, false, "[\\r\\n]", not_lf},
      {"CR in a class under LF", lf, {}, false, "[\\r]", "built"},
      {"NUL terminator, fixed NUL", nul, {}, true, std::string("a\0b", 3), not_nul},
      {"NUL terminator, escaped NUL", nul, {}, false, "\\x00", not_nul},
      {"NUL terminator, newline allowed", nul, {}, false, "a\\nb", "built"},
      {"ban escaped NUL", lf, 0, false, "\\x00", banned},
      {"ban repeated NUL", lf, 0, false, "a\\x00*", banned},
      {"ban two-byte class", lf, 0, false, "(?-u)[\\x00\\x01]", "built"},
      {"ban before strip", nul, 0, false, "\\x00", banned},
      {"ban on a plain literal", lf, 0, false, std::string("a\0b", 3), banned},
      {"ban on a fixed string", lf, 0, true, std::string("a\0", 2), banned},
      {"ban under CRLF", crlf, 0, true, std::string("\0", 1), banned},
      {"no ban", lf, {}, true, std::string("a\0b", 3), "built"},
  };
  for (const Row& row : rows) {
    RegexBackedConfig config;
    config.line_terminator = row.terminator;
    config.ban = row.ban;
    config.fixed_strings = row.fixed;
    // error_text runs the whole build, so "built" means that the expression also compiled.
    EXPECT_EQ(error_text(config, {row.pattern}), row.expected) << row.name;
  }
  // The class keeps only a.
  auto stripped = RegexBackedMatcherBuilder::build_hir(lf_config(), std::vector<std::string>{"[\\na]"});
  ASSERT_TRUE(stripped.ok());
  // Without the newline the class has one member left, which makes it equal to a plain literal and
  // not to a class.
  EXPECT_EQ(stripped.value().hir, hir::Hir::literal("a"));
}

TEST(RegexBackedBuild, NonAsciiTerminatorIsRefusedOnTheParsedPath) {
  RegexBackedConfig config;
  // The dot in "a.c" forces the parsed path, where the strip checks the terminator. The direct
  // call below uses 0x80, the lowest byte outside ASCII, to fix the edge of the accepted range.
  config.line_terminator = LineTerminator::byte(0xFF);
  EXPECT_EQ(error_text(config, {"a.c"}), "line terminators must be ASCII, but \"\\xff\" is not");
  auto direct = strip_line_terminator_from_hir(hir::Hir::literal("a"), LineTerminator::byte(0x80));
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error(), RegexBackedError::invalid_line_terminator(0x80));
}

TEST(RegexBackedBuild, ErrorTexts) {
  // Parse and translation errors keep the syntax error's display of the
  // pattern at fault.
  const std::string parse_error = error_text(lf_config(), {"a("});
  // The display indents the pattern by four columns, and the open parenthesis sits at offset 1, so
  // the caret follows five spaces.
  EXPECT_EQ(parse_error, "regex parse error:\n    a(\n     ^\nerror: unclosed group");
  // rfind with start position 0 can only match at the front, so this is a test for a prefix; the
  // next line checks the cause separately.
  EXPECT_EQ(error_text(lf_config(), {"\\p{Nope}"}).rfind("regex parse error:\n", 0), 0u);
  EXPECT_NE(error_text(lf_config(), {"\\p{Nope}"}).find("Unicode property not found"), std::string::npos);

  RegexBackedConfig small = lf_config();
  // A limit of 1000 is far too small for fifty copies of the Unicode word class, so the compile
  // step fails and the message must quote the configured number.
  small.size_limit = 1000;
  EXPECT_EQ(error_text(small, {"\\w{50}"}), "compiled regex exceeds size limit of 1000");
  // The default limit's text, and the other build errors' texts.
  EXPECT_EQ(RegexBackedConfig().size_limit, 104857600u);
  // The error is made directly, since reaching the default limit of 100 * 2^20 = 104857600 with a
  // real pattern would need a very large build.
  EXPECT_EQ(RegexBackedError::from_build_error(regex::meta::BuildError::nfa(
                regex::nfa::thompson::BuildError::exceeded_size_limit(RegexBackedConfig().size_limit)))
                .display(),
            "compiled regex exceeds size limit of 104857600");
  // Other NFA errors show only a general text: the pattern count given here does not appear in it.
  EXPECT_EQ(RegexBackedError::from_build_error(
                regex::meta::BuildError::nfa(regex::nfa::thompson::BuildError::too_many_patterns(1u << 31)))
                .display(),
            "error building NFA");

  struct Row {
    RegexBackedError error;
    std::string text;
  };
  const Row rows[] = {
      {RegexBackedError::regex("some text"), "some text"},
      {RegexBackedError::not_allowed("\n"), "the literal \"\\n\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("\r"), "the literal \"\\r\" is not allowed in a regex"},
      {RegexBackedError::not_allowed(std::string(1, '\0')), "the literal \"\\0\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("\t"), "the literal \"\\t\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("\\"), "the literal \"\\\\\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("\""), "the literal \"\\\"\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("\x01"), "the literal \"\\u{1}\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("\x1b"), "the literal \"\\u{1b}\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("\x7f"), "the literal \"\\u{7f}\" is not allowed in a regex"},
      {RegexBackedError::not_allowed("z"), "the literal \"z\" is not allowed in a regex"},
      {RegexBackedError::invalid_line_terminator(0xFF), "line terminators must be ASCII, but \"\\xff\" is not"},
      {RegexBackedError::invalid_line_terminator(0x80), "line terminators must be ASCII, but \"\\x80\" is not"},
      {RegexBackedError::invalid_line_terminator(0xC3), "line terminators must be ASCII, but \"\\xc3\" is not"},
      {RegexBackedError::banned(0), "pattern contains \"\\0\" but it is impossible to match"},
      {RegexBackedError::banned('a'), "pattern contains \"a\" but it is impossible to match"},
      {RegexBackedError::banned('\n'), "pattern contains \"\\n\" but it is impossible to match"},
      {RegexBackedError::banned(0x1F), "pattern contains \"\\u{1f}\" but it is impossible to match"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.error.display(), row.text) << row.error.debug();
}

TEST(RegexBackedBuild, NonMatchingBytes) {
  // Computes the set from the expression itself, before the build's last step can take the
  // terminator's byte out of it. The configuration is passed because it decides the strip and the
  // kind of line anchors.
  auto never_of = [](const std::string& pattern, RegexBackedConfig config) {
    auto built = RegexBackedMatcherBuilder::build_hir(config, std::vector<std::string>{pattern});
    EXPECT_TRUE(built.ok()) << pattern;
    return non_matching_bytes(built.value().hir);
  };
  // Starts from all 256 bytes and removes the listed ones, so a row names just the bytes that a
  // match or its assertions may involve.
  auto all_but = [](std::initializer_list<std::uint8_t> bytes) {
    ByteSet set = ByteSet::full();
    for (const std::uint8_t b : bytes) set.remove(b);
    return set;
  };
  RegexBackedConfig none;
  // Without a terminator nothing is stripped, so a newline leaves the set only through the
  // expression itself.
  none.line_terminator.reset();
  EXPECT_EQ(never_of("a|b", none), all_but({'a', 'b'}));
  // The newline is missing although no match contains it: the anchors clear it too. The next row
  // expects the same of the haystack anchors, and with CRLF anchors CR goes as well.
  EXPECT_EQ(never_of("^a$", none), all_but({'a', '\n'}));
  EXPECT_EQ(never_of("\\Aa\\z", none), all_but({'a', '\n'}));
  RegexBackedConfig crlf = none;
  crlf.crlf = true;
  EXPECT_EQ(never_of("^a$", crlf), all_but({'a', '\n', '\r'}));
  // Word boundaries clear no bytes, so only the two distinct letters of "foo" are gone.
  EXPECT_EQ(never_of("\\bfoo\\b", none), all_but({'f', 'o'}));
  // The set works on bytes: a non-ASCII literal clears each byte of its UTF-8 encoding, here 0xC3
  // and 0xA9.
  EXPECT_EQ(never_of("\xC3\xA9", none), all_but({0xC3, 0xA9}));
  ByteSet ascii;
  for (unsigned b = 0; b < 0x80; ++b) ascii.add(static_cast<std::uint8_t>(b));
  EXPECT_EQ(never_of("(?-u:[\\x80-\\xFF])", none), ascii);
  // A Unicode class clears every byte of its encodings: [^a] leaves only a.
  EXPECT_EQ(never_of("[^a]", none), [] {
    ByteSet set;
    set.add('a');
    // Bytes that start or continue no UTF-8 encoding of a scalar value.
    for (unsigned b : {0xC0u, 0xC1u, 0xF5u, 0xF6u, 0xF7u, 0xF8u, 0xF9u, 0xFAu, 0xFBu, 0xFCu, 0xFDu, 0xFEu, 0xFFu}) {
      set.add(static_cast<std::uint8_t>(b));
    }
    return set;
  }());
  // With the newline terminator, the stripped class no longer holds it.
  EXPECT_TRUE(never_of("[^a]", lf_config()).contains('\n'));
  // The matcher reports the set of its final expression.
  RegexBackedConfig word = lf_config();
  word.word = true;
  // The set is taken after wrapping, and the word assertions add nothing to it. The newline stays
  // in, as the searcher needs in order to search several lines at once.
  EXPECT_EQ(must_build(word, {"ab"}).never_matching_bytes(), all_but({'a', 'b'}));
}

TEST(RegexBackedBuild, WrappersAndStoredTerminator) {
  RegexBackedConfig config = lf_config();
  config.whole_line = true;
  // The CRLF flag alone selects the anchors: the terminator is still a plain newline, yet the
  // wrapper below uses the CRLF looks on both sides.
  config.crlf = true;
  auto whole = RegexBackedMatcherBuilder::build_hir(config, std::vector<std::string>{"a"});
  ASSERT_TRUE(whole.ok());
  std::vector<hir::Hir> parts;
  parts.push_back(hir::Hir::look(hir::Look::StartCRLF));
  parts.push_back(hir::Hir::literal("a"));
  parts.push_back(hir::Hir::look(hir::Look::EndCRLF));
  EXPECT_EQ(whole.value().hir, hir::Hir::concat(std::move(parts)));
  // With false the wrapper takes the ASCII forms. The half boundaries test only the outer side of
  // a match, so a pattern that begins or ends with a non-word character can still match as a word.
  EXPECT_EQ(wrap_hir_word_boundaries(hir::Hir::literal("a"), false).properties().look_set(),
            hir::LookSet::singleton(hir::Look::WordStartHalfAscii).insert(hir::Look::WordEndHalfAscii));

  // A haystack anchor anywhere drops the stored terminator.
  EXPECT_EQ(must_build(lf_config(), {"\\Afoo"}).line_terminator(), std::nullopt);
  // The anchor is in the second pattern only. The patterns share one expression, so the terminator
  // is dropped for the whole matcher.
  EXPECT_EQ(must_build(lf_config(), {"x", "foo\\z"}).line_terminator(), std::nullopt);
  EXPECT_EQ(must_build(lf_config(), {"^foo$"}).line_terminator(), LineTerminator::byte('\n'));
  // With NUL-terminated records the anchored matcher no longer claims to
  // never match NUL either, so records are searched one at a time, as lines
  // are under the newline terminator.
  RegexBackedConfig records;
  records.line_terminator = LineTerminator::byte(0);
  const RegexBackedMatcher anchored = must_build(records, {"\\Afoo"});
  EXPECT_EQ(anchored.line_terminator(), std::nullopt);
  // The byte has to leave the set as well as the stored terminator: either claim would permit a
  // search across several records at once, where \A holds only at the start of the buffer and not
  // at each record.
  EXPECT_FALSE(anchored.never_matching_bytes()->contains(0));
  EXPECT_FALSE(matcher::excludes_line_terminator(anchored, LineTerminator::byte(0)));
  EXPECT_TRUE(must_build(records, {"^foo"}).never_matching_bytes()->contains(0));
  RegexBackedConfig crlf_terminated = lf_config();
  // Here the terminator is CRLF while the anchor flag is left alone. The dot must lose both bytes,
  // so both are expected in the never-matching set.
  crlf_terminated.line_terminator = LineTerminator::crlf();
  const RegexBackedMatcher crlf_matcher = must_build(crlf_terminated, {"a.c"});
  EXPECT_EQ(crlf_matcher.line_terminator(), LineTerminator::crlf());
  EXPECT_TRUE(matcher::excludes_line_terminator(crlf_matcher, LineTerminator::crlf()));
  EXPECT_TRUE(crlf_matcher.never_matching_bytes()->contains('\r'));
  EXPECT_TRUE(crlf_matcher.never_matching_bytes()->contains('\n'));
}

TEST(RegexBackedBuild, WrappedLiteralsAreNeverAnsweredByTheLiteralAlone) {
  // A literal wrapped for words or lines extracts as an exact literal; the
  // regex must still test the assertions around it.
  RegexBackedConfig word = lf_config();
  word.word = true;
  RegexBackedConfig line = lf_config();
  line.whole_line = true;
  struct Row {
    // The rows point at the configurations above, which therefore have to outlive the table.
    const RegexBackedConfig* config;
    std::vector<std::string> patterns;
    const char* haystack;
    bool match;
  };
  // In each row expected to fail, the bare literal does occur, as "foo" does in "foobar"; only the
  // assertions around it reject the haystack. The last row matches on the middle one of three
  // lines.
  const Row rows[] = {
      {&word, {"foo"}, "foobar", false}, {&word, {"foo"}, "a foo.", true},   {&word, {"foo", "bar"}, "foobar", false},
      {&word, {"foo", "bar"}, "x bar", true}, {&line, {"foo"}, "foo bar", false}, {&line, {"foo"}, "foo", true},
      {&line, {"foo", "bar"}, "a bar", false}, {&line, {"foo", "bar"}, "x\nbar\ny", true},
  };
  for (const Row& row : rows) {
    const RegexBackedMatcher m = must_build(*row.config, row.patterns);
    EXPECT_EQ(matches(m, row.haystack), row.match) << row.patterns[0] << " in " << row.haystack;
    EXPECT_EQ(m.find_match_end(row.haystack).value().has_value(), row.match) << row.patterns[0];
    // A candidate line may not match (the fast line regex finds the bare
    // literal); a confirmed one must, and a matching line is never missed.
    const std::optional<LineCandidate> candidate = m.find_candidate_line(row.haystack).value();
    // The two checks cover the two ways to be wrong. A matching haystack without a candidate would
    // lose a line, and a confirmed answer without a match would report a false one. An unconfirmed
    // candidate in a haystack that fails is allowed.
    if (row.match) {
      EXPECT_TRUE(candidate.has_value()) << row.patterns[0];
    }
    if (candidate && candidate->kind == LineCandidate::Kind::Confirmed) {
      EXPECT_TRUE(row.match) << row.patterns[0];
    }
  }
}

TEST(RegexBackedSearch, Operations) {
  const RegexBackedMatcher m = must_build(lf_config(), {"b+"});
  EXPECT_EQ(m.find_at("abbc", 0).value(), MatchRange(1, 3));
  // A search from the middle of the run starts there: it gives 2..3 and does not reach back for
  // the b at offset 1.
  EXPECT_EQ(m.find_at("abbc", 2).value(), MatchRange(2, 3));
  EXPECT_EQ(m.find_at("abbc", 3).value(), std::nullopt);
  EXPECT_EQ(m.find_at("abbc", 5).value(), std::nullopt);  // one past the end
  EXPECT_EQ(m.find_match_end("abbc").value(), std::optional<std::uint64_t>(3));
  // Offsets count from the start of the buffer and not of the line: the match covers 4..6, so the
  // end is 6. It is confirmed, so the full regex gave the answer.
  EXPECT_EQ(m.find_candidate_line("xy\nabbc").value(), LineCandidate::confirmed(6));
  EXPECT_EQ(m.find_candidate_line("xy\nac").value(), std::nullopt);

  // Assertions see the bytes before `at`.
  const RegexBackedMatcher word = must_build(lf_config(), {"\\bb"});
  // The b at offset 1 is within the search range, but the a before it is still visible and rules
  // out a word boundary. The first hit is therefore the b after the space.
  EXPECT_EQ(word.find_at("ab b", 1).value(), MatchRange(3, 4));

  // The interface's iteration: an empty pattern over abc gives four empty
  // matches; a* over aab gives 0..2 and then 3..3.
  std::vector<MatchRange> found;
  // Returning true keeps the iteration going. The vector is captured by reference, so it must be
  // cleared between the two patterns.
  auto collect = [&](MatchRange r) {
    found.push_back(r);
    return true;
  };
  ASSERT_TRUE(must_build(lf_config(), {""}).find_iter_at("abc", 0, collect).ok());
  EXPECT_EQ(found, (std::vector<MatchRange>{MatchRange(0, 0), MatchRange(1, 1), MatchRange(2, 2), MatchRange(3, 3)}));
  found.clear();
  // After 0..2 the pattern could match empty at 2, but that touches the end of the previous match
  // and is not reported, so the next one is 3..3.
  ASSERT_TRUE(must_build(lf_config(), {"a*"}).find_iter_at("aab", 0, collect).ok());
  EXPECT_EQ(found, (std::vector<MatchRange>{MatchRange(0, 2), MatchRange(3, 3)}));
}

TEST(RegexBackedSearch, UnicodeModeEmptyMatchesSplitNoCharacter) {
  // é and 日 have three places between characters; without Unicode mode
  // every byte offset is one.
  const std::string_view text = "\xc3\xa9\xe6\x97\xa5";
  for (const bool unicode : {true, false}) {
    RegexBackedConfig config = lf_config();
    config.unicode = unicode;
    const RegexBackedMatcher m = must_build(config, {""});
    std::vector<MatchRange> found;
    ASSERT_TRUE(m.find_iter_at(text, 0, [&](MatchRange r) {
                   found.push_back(r);
                   return true;
                 }).ok());
    std::vector<MatchRange> captured;
    // One record serves the whole iteration and is filled again for each match, so the callback
    // has to copy out what it wants to keep.
    RegexBackedCaptures captures = m.new_captures().value();
    ASSERT_TRUE(m.captures_iter_at(text, 0, captures, [&](const RegexBackedCaptures& c) {
                   captured.push_back(*c.get(0));
                   return true;
                 }).ok());
    const std::vector<MatchRange> expected =
        unicode ? std::vector<MatchRange>{MatchRange(0, 0), MatchRange(2, 2), MatchRange(5, 5)}
                : std::vector<MatchRange>{MatchRange(0, 0), MatchRange(1, 1), MatchRange(2, 2),
                                          MatchRange(3, 3), MatchRange(4, 4), MatchRange(5, 5)};
    EXPECT_EQ(found, expected) << "unicode " << unicode;
    EXPECT_EQ(captured, expected) << "unicode " << unicode << " (captures)";
  }
}

// Patterns whose every match is empty at a line or haystack start are
// answered without the regex; these and their near relatives that need the
// regex must answer as the regex's own search does, on every haystack.
TEST(RegexBackedSearch, EmptyMatchesAtTheStartAnswerAsTheRegexDoes) {
  struct Row {
    std::vector<std::string> patterns;
    bool whole_line;
    bool word;
    bool crlf;
  };
  // The rows cover both sides of the shortcut: patterns that match empty at a start, and near ones
  // such as "$", "\b" or "x*" whose first match may lie further on or have a length.
  const std::vector<Row> rows = {
      {{"^"}, false, false, false},  {{""}, false, false, false},      {{"(?:)"}, false, false, false},
      {{"^|^"}, false, false, false}, {{"^"}, false, false, true},     {{"\\A"}, false, false, false},
      {{"$"}, false, false, false},  {{"^$"}, false, false, false},    {{"\\b"}, false, false, false},
      {{"x*"}, false, false, false}, {{""}, true, false, false},       {{""}, false, true, false},
      {{"^", "a"}, false, false, false},
  };
  const std::vector<std::string_view> haystacks = {"", "\n", "abc", "\nabc", "a b\n", "\r\n", "xx\ny"};
  for (const Row& row : rows) {
    RegexBackedConfig config = lf_config();
    config.whole_line = row.whole_line;
    config.word = row.word;
    config.crlf = row.crlf;
    const RegexBackedMatcher m = must_build(config, row.patterns);
    for (std::string_view haystack : haystacks) {
      regex::util::SearchInput input(haystack);
      // Runs the regex directly, past the matcher's own shortcut, which makes it an independent
      // source for the expected end.
      const std::optional<regex::util::MatchEnd> own = m.regex().find_end_for_searcher(input);
      const std::optional<std::uint64_t> expected =
          own ? std::optional<std::uint64_t>(own->offset) : std::optional<std::uint64_t>();
      EXPECT_EQ(m.find_match_end(haystack).value(), expected)
          << "pattern " << row.patterns[0] << " (of " << row.patterns.size() << ") on " << testing::PrintToString(haystack);
      // With a fast line regex the answer may be an unconfirmed candidate whose end is that of a
      // literal, so it can be compared with the regex's end only when there is none.
      if (m.fast_line_regex() == nullptr) {
        const std::optional<LineCandidate> candidate =
            expected ? std::optional<LineCandidate>(LineCandidate::confirmed(*expected)) : std::nullopt;
        EXPECT_EQ(m.find_candidate_line(haystack).value(), candidate)
            << "pattern " << row.patterns[0] << " on " << testing::PrintToString(haystack);
      }
      // A matcher that says every line matches lets the searcher skip it:
      // the regex's leftmost match must then be empty at the start.
      if (m.matches_every_line()) {
        // An end of 0 for the leftmost match means it is empty and at the start, which is what
        // allows a searcher to count a line without looking at it.
        EXPECT_EQ(expected, std::optional<std::uint64_t>(0))
            << "pattern " << row.patterns[0] << " on " << testing::PrintToString(haystack);
      }
    }
  }
  EXPECT_TRUE(must_build(lf_config(), {"^"}).matches_every_line());
  EXPECT_TRUE(must_build(lf_config(), {""}).matches_every_line());
  EXPECT_FALSE(must_build(lf_config(), {"$"}).matches_every_line());
  // The leftmost match here is also the empty one at 0, but the pattern "a" can give a match with
  // a length, so the matcher does not make the claim. This errs on the side of running the regex.
  EXPECT_FALSE(must_build(lf_config(), {"^", "a"}).matches_every_line());
}

TEST(RegexBackedSearchDeathTest, AtTwoPastTheEndStops) {
  const RegexBackedMatcher m = must_build(lf_config(), {"b"});
  // For length 3, offset 4 would be one past the end and give no match; 5 is the first offset that
  // stops the program. The dots are escaped because EXPECT_DEATH takes a regular expression.
  EXPECT_DEATH((void)m.find_at("abc", 5), "invalid span 5\\.\\.3 for haystack of length 3");
}

TEST(RegexBackedBuild, EachPatternIsParsedOnItsOwn) {
  // No pattern's syntax reaches into the next: a comment, a parenthesis or
  // a backslash ends with its pattern, and an error shows its own pattern
  // with its own offsets and names its index in the list.
  struct Row {
    std::vector<std::string> patterns;
    std::string text;  // "built", or the error's display
    // The index counts from zero, and it is empty for a success as well as for an error that
    // belongs to no single pattern.
    std::optional<std::size_t> pattern;
  };
  // Exactly 250 groups, the deepest nesting the default limit accepts; the extra pair below makes
  // 251. The innermost parenthesis is then at offset 250, which with the indent of four gives the
  // 254 spaces before the carets.
  const std::string nested = std::string(250, '(') + "a" + std::string(250, ')');
  const std::string too_deep = "(" + nested + ")";
  // Joining the texts before parsing would change several rows: the comment after # would swallow
  // "bar", and "zz)|(?:a" would become valid inside an added group. Translation starts only after
  // the whole list has parsed, so the unclosed group at index 1 is reported ahead of the Unicode
  // error at index 0.
  const Row rows[] = {
      {{"(?x) foo  # the word"}, "built", std::nullopt},
      {{"(?x) foo  # the word", "bar"}, "built", std::nullopt},
      {{"zz)|(?:a"}, "regex parse error:\n    zz)|(?:a\n      ^\nerror: unopened group", 0},
      {{"a\\"}, "regex parse error:\n    a\\\n     ^\nerror: incomplete escape sequence, reached end of pattern "
                  "prematurely", 0},
      {{"foo", "b[ar", "baz"}, "regex parse error:\n    b[ar\n     ^\nerror: unclosed character class", 1},
      {{"x", "(?-u:\\pL)"},
       "regex parse error:\n    (?-u:\\pL)\n         ^^^\nerror: Unicode not allowed here", 1},
      // The first parse error wins over an earlier translation error.
      {{"(?-u:\\pL)", "(", "y"}, "regex parse error:\n    (\n    ^\nerror: unclosed group", 1},
      {{nested}, "built", std::nullopt},
      {{too_deep},
       "regex parse error:\n    " + too_deep + "\n" + std::string(254, ' ') +
           "^^^\nerror: exceed the maximum number of nested parentheses/brackets (250)",
       0},
      // A group name is given once across the list, as in one pattern.
      {{"(?P<w>a)", "b", "(?P<w>c)"}, "regex parse error:\n    (?P<w>c)\n        ^\nerror: duplicate capture group name",
       2},
      {{"(?P<w>a)", "(?P<v>c)"}, "built", std::nullopt},
      // Errors of the patterns together name none.
      {{"a", "b\\n"}, "the literal \"\\n\" is not allowed in a regex", std::nullopt},
  };
  for (const Row& row : rows) {
    auto built = RegexBackedMatcherBuilder::build(lf_config(), row.patterns);
    EXPECT_EQ(built.ok() ? "built" : built.error().display(), row.text) << row.patterns[0];
    if (!built.ok()) {
      EXPECT_EQ(built.error().pattern(), row.pattern) << row.patterns[0];
    }
  }
  // Finding "bar" shows that the comment ended with its own pattern. In the next lines "foo"
  // matches and "fo o" does not, since the x flag drops the spaces from the pattern and not from
  // the haystack.
  EXPECT_TRUE(matches(must_build(lf_config(), {"(?x) foo  # the word", "bar"}), "a bar"));
  EXPECT_FALSE(matches(must_build(lf_config(), {"(?x) foo  # the word", "bar"}), "fo o"));
  EXPECT_TRUE(matches(must_build(lf_config(), {"(?x) foo  # the word", "bar"}), "foo"));
  EXPECT_EQ(RegexBackedError::regex("x").in_pattern(3).debug(),
            "RegexBackedError { kind: Regex, text: \"x\", pattern: 3 }");
}

TEST(RegexBackedSearch, CapturesAndNames) {
  // Group numbers run on across the list: the first pattern has groups 1 and 2, so the group of
  // the second is 3.
  const RegexBackedMatcher m = must_build(lf_config(), {"(?P<first>a)(?P<second>b)?", "(?P<third>z)"});
  EXPECT_EQ(m.capture_index("first"), std::optional<std::size_t>(1));
  EXPECT_EQ(m.capture_index("second"), std::optional<std::size_t>(2));
  EXPECT_EQ(m.capture_index("third"), std::optional<std::size_t>(3));  // one pattern after the join
  EXPECT_EQ(m.capture_index("fourth"), std::nullopt);
  EXPECT_EQ(must_build(lf_config(), {"a"}).capture_index("first"), std::nullopt);
  // A group that a repetition of zero drops keeps its number.
  const RegexBackedMatcher dropped = must_build(lf_config(), {"(a){0}x", "(?P<later>b)"});
  // The dropped group still uses number 1, so the named one is 2. Renumbering would make
  // references by number point at the wrong group.
  EXPECT_EQ(dropped.capture_index("later"), std::optional<std::size_t>(2));

  RegexBackedCaptures caps = m.new_captures().value();
  EXPECT_EQ(caps.get(0), std::nullopt);
  // The match is the a at 2..3. The optional b takes no part, so group 2 stays unset although the
  // regex has it.
  ASSERT_TRUE(m.captures_at("xxa", 0, caps).value());
  EXPECT_EQ(caps.get(0), MatchRange(2, 3));
  EXPECT_EQ(caps.get(1), MatchRange(2, 3));
  EXPECT_EQ(caps.get(2), std::nullopt);
  std::string out;
  // Names are resolved through capture_index. A group that took no part is replaced by nothing,
  // which leaves the two bars adjacent in "[a||a]".
  matcher::interpolate(
      caps, [&](std::string_view name) { return m.capture_index(name); }, "xxa", "[$first|${second}|$0]", out);
  EXPECT_EQ(out, "[a||a]");
  // A failed search clears the record.
  EXPECT_FALSE(m.captures_at("xxa", 3, caps).value());
  EXPECT_EQ(caps.get(0), std::nullopt);

  std::vector<std::string> texts;
  ASSERT_TRUE(m.captures_iter_at("ab a z", 0, caps, [&](const RegexBackedCaptures& c) {
                 const MatchRange r = *c.get(0);
                 texts.push_back(std::string("ab a z").substr(r.start(), r.length()));
                 return true;
               }).ok());
  EXPECT_EQ(texts, (std::vector<std::string>{"ab", "a", "z"}));
}

TEST(RegexBackedSearch, ClonesHaveTheirOwnCaches) {
  // The fixed "foo" between two classes is an inner literal, which is what gives this pattern a
  // fast line regex.
  const RegexBackedMatcher m = must_build(lf_config(), {"\\w+foo\\d"});
  ASSERT_NE(m.fast_line_regex(), nullptr);
  const RegexBackedMatcher copy = m.clone();
  ASSERT_NE(copy.fast_line_regex(), nullptr);
  // The literal is at 3..6, so the candidate ends at 6, inside the line. The full regex also takes
  // the digit, which is why the matcher without the fast line regex confirms 7 below.
  EXPECT_EQ(copy.find_candidate_line("a\nxfoo1\n").value(), LineCandidate::candidate(6));
  // Caches are created by searching, so the count shows which matcher did the work: the clone's
  // search must leave the original's pool untouched.
  EXPECT_EQ(m.fast_line_regex()->caches_created(), 0u);
  EXPECT_GE(copy.fast_line_regex()->caches_created(), 1u);
  const RegexBackedMatcher plain = m.without_fast_line_regex();
  EXPECT_EQ(plain.fast_line_regex(), nullptr);
  EXPECT_EQ(plain.find_candidate_line("a\nxfoo1\n").value(), LineCandidate::confirmed(7));
}

TEST(RegexBackedSearch, CandidateSearchWithoutTheLiteralsNeverRunsTheRegex) {
  const RegexBackedMatcher m = must_build(lf_config(), {"\\w+foo\\d"});
  ASSERT_NE(m.fast_line_regex(), nullptr);
  // Neither line contains "foo", so the fast line regex alone can rule out the buffer. The zero
  // cache count afterwards shows that the full regex was not started.
  EXPECT_EQ(m.find_candidate_line("no such line\nnor here\n").value(), std::nullopt);
  EXPECT_EQ(m.regex().caches_created(), 0u);
}

}  // namespace
}  // namespace zk::regexmatcher

namespace zk::regexmatcher {
namespace {

TEST(RegexBackedDeep, NestedGroupsBuildAndSearchWithinASmallStack) {
  // Alternations and concatenations nested 3,000 deep: the strip, the ban,
  // the byte set and the required literals walk the expression without
  // recursing per level.
  const std::size_t depth = 1500;
  RegexBackedConfig config = lf_config();
  // The default limit of 250 would refuse the 1,500 nested groups, so it is raised well above
  // them. The ban is set so that its walk runs as well.
  config.nest_limit = 10000;
  config.ban = 0;
  std::string open;
  // Each level adds a concatenation and an alternation, which makes 3,000 levels from 1,500
  // groups. One level alone would read "a(?:b|[\nc]x\w+)".
  for (std::size_t i = 0; i < depth; ++i) open += "a(?:b|";
  const std::string close(depth, ')');
  const RegexBackedMatcher m = must_build(config, {open + "[\\nc]x\\w+" + close});
  EXPECT_TRUE(matches(m, "zz ab"));
  // The outermost level accepts only b or another a after its a; the branch that starts with c is
  // reached after 1,500 of them.
  EXPECT_FALSE(matches(m, "zz ac"));
  // The refused byte is at the deepest level, so the error proves that the strip got there; the
  // last line shows the same for the ban.
  EXPECT_EQ(error_text(config, {open + "c\\n" + close}), "the literal \"\\n\" is not allowed in a regex");
  EXPECT_EQ(error_text(config, {open + "c\\x00" + close}), "pattern contains \"\\0\" but it is impossible to match");
}

}  // namespace
}  // namespace zk::regexmatcher
