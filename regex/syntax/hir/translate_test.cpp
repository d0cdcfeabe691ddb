// Translation from pattern text through the parser to the intermediate
// representation, under every flag and setting, and its errors.

#include "regex/syntax/hir/translate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/test_builders.h"
#include "regex/syntax/hir/unicode_class.h"
#include "regex/syntax/unicode/escape.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::hir {
namespace {

// Translates pattern texts under chosen settings and compares the outcome with an expected
// expression or an expected error. Most tests are tables of rows handed to check_all, which sends
// them one by one through check; that calls the translate helper, which parses the text, copies
// the settings into a fresh Translator and runs it. Tests that need something other than a fixed
// answer call translate themselves or drive the parser and the Translator directly. No state is
// shared between rows, so their order does not matter.
struct Settings {
  Flags flags;
  // When on, an expression that could match bytes that are not UTF-8 is refused with InvalidUtf8:
  // (?-u:\xFF) is an error with it on and the single byte 0xFF with it off.
  bool utf8 = false;
  // The byte a dot leaves out when neither the s nor the R flag is in force. The R flag replaces
  // it with the pair \r and \n.
  std::uint8_t line_terminator = '\n';
  bool octal = false;  // the parser's octal escapes
};

Settings utf8_on() {
  Settings s;
  s.utf8 = true;
  return s;
}

Settings terminator(std::uint8_t byte, bool utf8 = false) {
  Settings s;
  s.utf8 = utf8;
  s.line_terminator = byte;
  return s;
}

// GoogleTest's ASSERT macros need a function returning void, so failures here are recorded with
// ADD_FAILURE and an empty expression is returned. A pattern that does not parse therefore fails
// the test at this point, even when its row expects an empty expression or a translation error.
platform::Result<Hir, HirError> translate(std::string_view pattern, const Settings& settings = {}) {
  ast::Parser parser;
  parser.octal = settings.octal;
  std::optional<ast::PatternText> text = ast::PatternText::from_utf8(pattern);
  if (!text) {
    ADD_FAILURE() << "not UTF-8: " << pattern;
    return Hir::empty();
  }
  platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*text);
  if (!parsed.ok()) {
    ADD_FAILURE() << "parse failed: " << pattern << ": " << parsed.error();
    return Hir::empty();
  }
  Translator translator;
  translator.flags = settings.flags;
  translator.utf8 = settings.utf8;
  translator.line_terminator = settings.line_terminator;
  // The pattern goes in beside its syntax tree because a HirError carries the pattern text, which
  // check compares.
  return translator.translate(pattern, parsed.value());
}

// Builders of expected expressions.
using builders::alt;
using builders::bclass;
using builders::byte;
using builders::cat;
using builders::lit;
using builders::rep;
using builders::uclass;
// Pass std::nullopt for an unnamed group. The index is the group's number in the pattern text, not
// its position among the groups that survive translation.
Hir cap(std::uint32_t index, std::optional<std::string> name, Hir sub) {
  return Hir::capture(Capture(index, std::move(name), std::move(sub)));
}
// Builds the class first and complements it afterwards, so rows can list what is excluded instead
// of spelling out the large ranges that remain.
Hir negated_u(std::vector<ClassUnicodeRange> ranges) {
  ClassUnicode cls(std::move(ranges));
  cls.negate();
  return Hir::class_(Class(std::move(cls)));
}
// The complement is taken over the byte values 0 to 0xFF: excluding \n (0x0A) leaves 0x00-0x09 and
// 0x0B-0xFF. This is why such classes cannot appear as results when utf8 is on.
Hir negated_b(std::vector<ClassBytesRange> ranges) {
  ClassBytes cls(std::move(ranges));
  cls.negate();
  return Hir::class_(Class(std::move(cls)));
}
// The name must resolve, since the value is taken without looking at the result's state. The class
// comes from the same lookup the file unicode_class.cpp offers, so rows using it test how the
// translator reaches and negates the class, not the contents of the tables.
Hir property(std::string_view name, bool negate = false) {
  unicode::LookupResult<ClassUnicode> found = unicode_class(unicode::UnicodePropertyQuery::of_name(name));
  ClassUnicode cls = std::move(found).value();
  if (negate) cls.negate();
  return Hir::class_(Class(std::move(cls)));
}

// Spans are half-open byte offsets into the whole pattern, leading flags included. In (?-u:\xFF)
// the prefix takes bytes 0 to 4 and the escape bytes 5 to 8, so the span is 5 to 9.
struct ExpectedError {
  HirErrorKind kind;
  std::uint64_t start;  // byte offsets of the span
  std::uint64_t end;
};

// The pattern is only pointed at, so the text must outlive the check. The variant's active
// alternative decides whether success or failure is required.
struct Row {
  const char* pattern;
  Settings settings;
  std::variant<Hir, ExpectedError> expected;
};

// An ASSERT failure returns from this function alone, so check_all goes on with the next row. The
// scoped trace adds the pattern to each failure message, which would otherwise show only this
// shared code.
void check(const Row& row) {
  SCOPED_TRACE(std::string("pattern: ") + row.pattern);
  platform::Result<Hir, HirError> got = translate(row.pattern, row.settings);
  if (const Hir* want = std::get_if<Hir>(&row.expected)) {
    ASSERT_TRUE(got.ok()) << "unexpected error " << got.error();
    EXPECT_EQ(got.value(), *want) << "got  " << debug(got.value()) << "\nwant " << debug(*want);
    return;
  }
  const ExpectedError& want = std::get<ExpectedError>(row.expected);
  ASSERT_FALSE(got.ok()) << "expected an error, got " << debug(got.value());
  EXPECT_EQ(got.error().kind, want.kind);
  EXPECT_EQ(got.error().span.start.offset, want.start);
  EXPECT_EQ(got.error().span.end.offset, want.end);
  EXPECT_EQ(got.error().pattern, row.pattern);
}

void check_all(const std::vector<Row>& rows) {
  for (const Row& row : rows) check(row);
}

// The numeric range spans the surrogate gap, although no surrogate is a scalar value.
const ClassUnicodeRange kAll{0, 0x10FFFF};
// Simple case folding joins the Kelvin sign to k and K, so Unicode folding of k gives three
// characters while byte-mode folding gives two.
constexpr char32_t kKelvin = 0x212A;

// A case-insensitive character turns into a class only if folding adds something: k does, 1 stays
// a literal. The two-digit \xFF is one raw byte without Unicode, while \x{FF} names the character
// U+00FF and gives its two UTF-8 bytes, which is why only the former is refused when utf8 is on.
TEST(Translate, LiteralsAndSequences) {
  check_all({
      {"", {}, Hir::empty()},
      {"(?i)", {}, Hir::empty()},
      {"abc", {}, lit("abc")},
      {"a(?i)bc", {}, cat(lit("a"), uclass({{'B', 'B'}, {'b', 'b'}}), uclass({{'C', 'C'}, {'c', 'c'}}))},
      {"(?i)k", {}, uclass({{'K', 'K'}, {'k', 'k'}, {kKelvin, kKelvin}})},
      {"(?i)1", {}, lit("1")},
      {"(?i-u)k", {}, bclass({{'K', 'K'}, {'k', 'k'}})},
      {"(?i-u)1", {}, lit("1")},
      {"(?-u:\\xFF)", {}, byte(0xFF)},
      {"(?-u:\\xFF)", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 5, 9}},
      {"(?-u:\\x7F)", utf8_on(), byte(0x7F)},
      {"(?-u:\\x{FF})", {}, lit("\xC3\xBF")},
      {"(?-u:\\x{FF})", utf8_on(), lit("\xC3\xBF")},
      {"(?-u)\xC3\xA9", utf8_on(), lit("\xC3\xA9")},
      {"(?i-u)\\xC1", {}, byte(0xC1)},
      {"\\xFF", {}, lit("\xC3\xBF")},
      {"a\\x62\\u0063", {}, lit("abc")},
  });
  // In byte mode only the two-digit \x escape is a raw byte: every other way
  // of writing a value stands for the character, as UTF-8.
  Settings octal;
  // Octal escapes are a parser option, so these rows need their own settings. Octal 377 is 255,
  // the character U+00FF, and 101 is 65, the letter A. Inside a byte class U+00FF has no
  // single-byte meaning, hence UnicodeNotAllowed there, while values up to 0x7F are accepted in
  // both spellings.
  octal.octal = true;
  Settings octal_utf8 = octal;
  octal_utf8.utf8 = true;
  check_all({
      {"(?-u)\\377", octal, lit("\xC3\xBF")},
      {"(?-u)\\377", octal_utf8, lit("\xC3\xBF")},
      {"(?-u)\\101", octal_utf8, lit("A")},
      {"(?-u)\\u00FF", utf8_on(), lit("\xC3\xBF")},
      {"(?-u)\\U000000FF", utf8_on(), lit("\xC3\xBF")},
      {"(?-u)[\\377]", octal, ExpectedError{HirErrorKind::UnicodeNotAllowed, 6, 10}},
      {"(?-u)[\\u00FF]", {}, ExpectedError{HirErrorKind::UnicodeNotAllowed, 6, 12}},
      {"(?-u)[\\x7F]", utf8_on(), byte(0x7F)},
      {"(?-u)[\\x{7F}]", utf8_on(), byte(0x7F)},
  });
}

// The terminator 0x80 shows the order of the decisions. With utf8 on it is refused as InvalidUtf8
// even under (?s), where the dot would not consult it. With utf8 off, (?s) and (?R) never look at
// it, byte mode excludes it as a plain byte, and only a plain Unicode dot reports
// InvalidLineTerminator.
TEST(Translate, Dot) {
  Settings s_on;
  s_on.flags.dot_matches_new_line = true;
  check_all({
      {".", {}, negated_u({{'\n', '\n'}})},
      {"(?s).", {}, uclass({kAll})},
      {".", s_on, uclass({kAll})},
      {"(?R).", {}, negated_u({{'\n', '\n'}, {'\r', '\r'}})},
      {"(?Rs).", {}, uclass({kAll})},
      {"(?-u).", {}, negated_b({{'\n', '\n'}})},
      {"(?-u)(?R).", {}, negated_b({{'\n', '\n'}, {'\r', '\r'}})},
      {"(?s-u).", {}, bclass({{0, 0xFF}})},
      {"(?-u).", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 5, 6}},
      {".", utf8_on(), negated_u({{'\n', '\n'}})},
      {".", terminator(0x00), negated_u({{0, 0}})},
      {"(?-u).", terminator(0x00), negated_b({{0, 0}})},
      {".", terminator(0x80), ExpectedError{HirErrorKind::InvalidLineTerminator, 0, 1}},
      {"(?s).", terminator(0x80), uclass({kAll})},
      {"(?R).", terminator(0x80), negated_u({{'\n', '\n'}, {'\r', '\r'}})},
      {"(?-u).", terminator(0x80), negated_b({{0x80, 0x80}})},
      {".", terminator(0x80, true), ExpectedError{HirErrorKind::InvalidUtf8, 0, 1}},
      {"(?s).", terminator(0x80, true), ExpectedError{HirErrorKind::InvalidUtf8, 4, 5}},
  });
}

// The R flag alters ^ and $ only together with m: alone it leaves them as Start and End. \A and \z
// ignore m altogether. Word assertions choose their Unicode or ASCII form by the u flag, and the
// ASCII forms \b and \B are accepted with utf8 on.
TEST(Translate, Assertions) {
  Settings multi;
  multi.flags.multi_line = true;
  check_all({
      {"^", {}, Hir::look(Look::Start)},
      {"$", {}, Hir::look(Look::End)},
      {"(?m)^", {}, Hir::look(Look::StartLF)},
      {"(?m)$", {}, Hir::look(Look::EndLF)},
      {"(?mR)^", {}, Hir::look(Look::StartCRLF)},
      {"(?mR)$", {}, Hir::look(Look::EndCRLF)},
      {"(?R)^", {}, Hir::look(Look::Start)},
      {"^", multi, Hir::look(Look::StartLF)},
      {"\\A", multi, Hir::look(Look::Start)},
      {"\\z", multi, Hir::look(Look::End)},
      {"\\b", {}, Hir::look(Look::WordUnicode)},
      {"\\B", {}, Hir::look(Look::WordUnicodeNegate)},
      {"(?-u:\\b)", utf8_on(), Hir::look(Look::WordAscii)},
      {"(?-u:\\B)", utf8_on(), Hir::look(Look::WordAsciiNegate)},
      {"\\b{start}", {}, Hir::look(Look::WordStartUnicode)},
      {"\\<", {}, Hir::look(Look::WordStartUnicode)},
      {"\\b{end}", {}, Hir::look(Look::WordEndUnicode)},
      {"\\>", {}, Hir::look(Look::WordEndUnicode)},
      {"\\b{start-half}", {}, Hir::look(Look::WordStartHalfUnicode)},
      {"\\b{end-half}", {}, Hir::look(Look::WordEndHalfUnicode)},
      {"(?-u)\\<", {}, Hir::look(Look::WordStartAscii)},
      {"(?-u)\\b{end}", {}, Hir::look(Look::WordEndAscii)},
      {"(?-u)\\b{start-half}", {}, Hir::look(Look::WordStartHalfAscii)},
      {"(?-u)\\b{end-half}", {}, Hir::look(Look::WordEndHalfAscii)},
  });
}

// Repeating an assertion more than once adds nothing, so its bounds are capped at one: {2,5}
// becomes {1,1}, which is the assertion itself, and * becomes 0 to 1. The U flag inverts
// greediness, so a* turns lazy and a*? greedy, and an inline (?-U) cancels a swap set beforehand.
// For a{3}? the laziness is kept although both bounds are equal.
TEST(Translate, Repetitions) {
  Settings swapped;
  swapped.flags.swap_greed = true;
  check_all({
      {"a{0}", {}, Hir::empty()},
      {"a{1}", {}, lit("a")},
      {"a?", {}, rep(lit("a"), 0, 1)},
      {"a*", {}, rep(lit("a"), 0, std::nullopt)},
      {"a+", {}, rep(lit("a"), 1, std::nullopt)},
      {"a{2,}", {}, rep(lit("a"), 2, std::nullopt)},
      {"a{2,5}", {}, rep(lit("a"), 2, 5)},
      {"a{3}?", {}, rep(lit("a"), 3, 3, false)},
      {"\\b+", {}, Hir::look(Look::WordUnicode)},
      {"(?:\\b){2,5}", {}, Hir::look(Look::WordUnicode)},
      {"\\b*", {}, rep(Hir::look(Look::WordUnicode), 0, 1)},
      {"(?:\\b){0}", {}, Hir::empty()},
      {"(?U)a*", {}, rep(lit("a"), 0, std::nullopt, false)},
      {"(?U)a*?", {}, rep(lit("a"), 0, std::nullopt, true)},
      {"a*", swapped, rep(lit("a"), 0, std::nullopt, false)},
      {"(?-U)a*", swapped, rep(lit("a"), 0, std::nullopt, true)},
      {"ab+", {}, cat(lit("a"), rep(lit("b"), 1, std::nullopt))},
  });
}

// Flags set inside a group end with it: in (a(?i)b)c the b folds but the c does not. Dropping
// (a){0} does not renumber what follows, so (b) is still group 2. Alternatives that are single
// characters or classes merge into one class, as (?:b|c) into b-c, whereas ab|cd and a| stay
// alternations.
TEST(Translate, GroupsAndFlagScopes) {
  check_all({
      {"(a)", {}, cap(1, std::nullopt, lit("a"))},
      {"(?<x>a)", {}, cap(1, "x", lit("a"))},
      {"(?P<x>a)", {}, cap(1, "x", lit("a"))},
      {"(?:a)", {}, lit("a")},
      {"(a){0}(b)", {}, cap(2, std::nullopt, lit("b"))},
      {"(?i:a)b", {}, cat(uclass({{'A', 'A'}, {'a', 'a'}}), lit("b"))},
      {"(?i)a|b", {}, uclass({{'A', 'B'}, {'a', 'b'}})},
      {"(a(?i)b)c", {}, cat(cap(1, std::nullopt, cat(lit("a"), uclass({{'B', 'B'}, {'b', 'b'}}))), lit("c"))},
      {"(?i)(?-i:a)b", {}, cat(lit("a"), uclass({{'B', 'B'}, {'b', 'b'}}))},
      {"(?i)(?-i)a", {}, lit("a")},
      {"a|", {}, alt(lit("a"), Hir::empty())},
      {"ab|cd", {}, alt(lit("ab"), lit("cd"))},
      {"a(?:b|c)d", {}, cat(lit("a"), uclass({{'b', 'c'}}), lit("d"))},
  });
}

// Negations combine: \P{sc!=Greek} is Greek again. In byte mode \d, \s and \w shrink to their
// ASCII sets, while property classes have no byte form and are refused. \D in byte mode reaches
// past 0x7F, so it needs utf8 off. Cs fails as a missing value because surrogates are not scalar
// values.
TEST(Translate, PerlAndUnicodeClasses) {
  const ClassUnicode digit = perl_unicode_class(unicode::PerlClassKind::Digit);
  ClassUnicode not_digit = digit;
  not_digit.negate();
  check_all({
      {"\\d", {}, Hir::class_(Class(digit))},
      {"(?i)\\d", {}, Hir::class_(Class(digit))},
      {"\\D", {}, Hir::class_(Class(not_digit))},
      {"(?-u)\\d", utf8_on(), bclass({{'0', '9'}})},
      {"(?-u)\\D", {}, negated_b({{'0', '9'}})},
      {"(?-u)\\D", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 5, 7}},
      {"(?-u)\\s", {}, bclass({{9, 13}, {' ', ' '}})},
      {"(?-u)\\w", {}, bclass({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}})},
      {"\\pL", {}, property("L")},
      {"\\p{Greek}", {}, property("Greek")},
      {"\\P{Greek}", {}, property("Greek", true)},
      {"\\P{sc!=Greek}", {}, property("Greek")},
      {"\\p{sc!=Greek}", {}, property("Greek", true)},
      {"[\\P{L}]", {}, property("L", true)},
      {"\\p{Greek}", utf8_on(), property("Greek")},
      {"(?-u)\\p{Greek}", {}, ExpectedError{HirErrorKind::UnicodeNotAllowed, 5, 14}},
      {"(?-u)\\p{L}", {}, ExpectedError{HirErrorKind::UnicodeNotAllowed, 5, 10}},
      {"(?-u)[\\p{L}]", {}, ExpectedError{HirErrorKind::UnicodeNotAllowed, 6, 11}},
      {"\\p{Foo}", {}, ExpectedError{HirErrorKind::UnicodePropertyNotFound, 0, 7}},
      {"\\p{}", {}, ExpectedError{HirErrorKind::UnicodePropertyNotFound, 0, 4}},
      {"\\p{sc=Foo}", {}, ExpectedError{HirErrorKind::UnicodePropertyValueNotFound, 0, 10}},
      {"a\\p{Cs}", {}, ExpectedError{HirErrorKind::UnicodePropertyValueNotFound, 1, 7}},
  });
}

// Property requests written in every form the parser accepts reach the
// lookup with their texts intact: each spelling gives the class of its
// canonical request, each failure its kind at the class's span.
TEST(Translate, PropertyRequestsFromPatternText) {
  // Both texts go through the full translation, so a row holds only if spelling and canonical form
  // yield equal expressions. An ASSERT failure leaves this lambda alone and the remaining
  // spellings still run.
  auto same_as = [](const char* pattern, const char* canonical) {
    platform::Result<Hir, HirError> got = translate(pattern);
    platform::Result<Hir, HirError> want = translate(canonical);
    ASSERT_TRUE(got.ok()) << pattern << ": " << got.error();
    ASSERT_TRUE(want.ok()) << canonical << ": " << want.error();
    EXPECT_EQ(got.value(), want.value()) << pattern << " against " << canonical;
  };
  // The literal with \xAB is split in two because a hex escape in C++ takes as many hex digits as
  // follow, and the e of "ek" is one. The spelling itself shows that non-ASCII characters are
  // ignored when names are compared.
  for (const char* greek : {"\\p{greek}", "\\p{Is_Greek}", "\\p{Grek}", "\\p{sc=Greek}", "\\p{Script:grek}",
                            "\\p{Gr\xC3\xAB" "ek}", "\\p{ Greek }", "\\P{sc!=Greek}"}) {
    same_as(greek, "\\p{Greek}");
  }
  same_as("\\pL", "\\p{Letter}");
  same_as("\\p{Age:3.0}", "\\p{age=V3_0}");
  same_as("\\p{age=3.0}", "\\p{age=V3_0}");
  same_as("\\p{space}", "\\s");
  same_as("\\p{wspace}", "\\s");
  same_as("\\p{gc=any}", "\\p{Any}");
  same_as("\\p{Any}", "(?s).");
  same_as("\\p{ASCII}", "[\\x00-\\x7F]");
  same_as("\\p{Nd}", "\\d");
  same_as("[^\\p{Assigned}]", "\\p{Cn}");
  platform::Result<Hir, HirError> scx = translate("\\p{scx=Greek}");
  ASSERT_TRUE(scx.ok());
  // Equality here would mean that the request had been answered from the Script table instead of
  // the Script_Extensions one.
  EXPECT_NE(scx.value(), translate("\\p{Greek}").value()) << "Script_Extensions=Greek is the larger set";

  // The two kinds separate an unknown property, or one that needs a value but stands alone
  // (Script, Block), from a value that cannot be found for a known property. Thus Foo=Bar gives P
  // and sc!=Foo gives V. A bare name such as Unknown or Zzzz also gives V.
  const auto P = HirErrorKind::UnicodePropertyNotFound;
  const auto V = HirErrorKind::UnicodePropertyValueNotFound;
  check_all({
      {"\\pX", {}, ExpectedError{P, 0, 3}},
      {"\\p\xC3\xA9", {}, ExpectedError{P, 0, 4}},
      {"\\p{Script}", {}, ExpectedError{P, 0, 10}},
      {"\\p{Line_Break}", {}, ExpectedError{P, 0, 14}},
      {"\\p{Block}", {}, ExpectedError{P, 0, 9}},
      {"\\p{isc}", {}, ExpectedError{P, 0, 7}},
      {"\\p{Foo=Bar}", {}, ExpectedError{P, 0, 11}},
      {"\\P{Foo}", {}, ExpectedError{P, 0, 7}},
      {"\\p{Bidi_Class=L}", {}, ExpectedError{V, 0, 16}},
      // Only the seven properties of the value alias index take values.
      {"\\p{InCB=Linker}", {}, ExpectedError{V, 0, 15}},
      {"\\p{Alphabetic=Yes}", {}, ExpectedError{V, 0, 18}},
      {"\\p{lb=AL}", {}, ExpectedError{V, 0, 9}},
      {"\\p{gc=Surrogate}", {}, ExpectedError{V, 0, 16}},
      {"\\p{Unknown}", {}, ExpectedError{V, 0, 11}},
      {"\\p{Zzzz}", {}, ExpectedError{V, 0, 8}},
      {"\\p{age=na}", {}, ExpectedError{V, 0, 10}},
      {"[a\\p{sc!=Foo}]", {}, ExpectedError{V, 2, 13}},
      {"(?i)\\p{wb=Other}", {}, ExpectedError{V, 4, 16}},
  });
}

TEST(Translate, CaseFoldedPropertyMatchesOtherCase) {
  platform::Result<Hir, HirError> folded = translate("(?i)\\p{Lu}");
  ASSERT_TRUE(folded.ok());
  const Class* cls = folded.value().get<Class>();
  ASSERT_NE(cls, nullptr);
  ClassUnicode lower({ClassUnicodeRange('a', 'z')});
  // Subtracting the folded class from a-z leaves nothing exactly when all 26 letters are in it.
  // This avoids writing out the full class, which depends on the Unicode tables.
  lower.difference(*cls->unicode());
  EXPECT_TRUE(lower.is_empty()) << "(?i)\\p{Lu} holds the lower-case ASCII letters";
}

TEST(Translate, SurrogateCrossingTablesBuild) {
  // These classes have runs that touch or cross U+D800 to U+DFFF, the range that may not serve as
  // a boundary of a class of scalar values.
  for (const char* pattern : {"\\p{age=2.0}", "\\p{C}", "\\P{C}", "[\\p{C}a]", "(?i)\\p{C}", "\\p{Cn}"}) {
    platform::Result<Hir, HirError> got = translate(pattern);
    ASSERT_TRUE(got.ok()) << pattern;
    const Class* cls = got.value().get<Class>();
    ASSERT_NE(cls, nullptr) << pattern;
    for (const ClassUnicodeRange& r : cls->unicode()->ranges()) {
      // Only the end points are tested, since a range may still run from below the gap to above
      // it.
      EXPECT_FALSE(r.start >= 0xD800 && r.start <= 0xDFFF) << pattern;
      EXPECT_FALSE(r.end >= 0xD800 && r.end <= 0xDFFF) << pattern;
    }
    EXPECT_FALSE(debug(got.value()).empty());
  }
}

// Folding comes before negation and before the set operators. For (?i)[^a], negating first would
// keep A, whose folding would bring a back and leave nothing excluded. For (?i)[a-z&&K],
// intersecting first would be empty, while folding both sides first gives K, k and the Kelvin
// sign. A class emptied by negation becomes the expression that never matches.
TEST(Translate, BracketedClasses) {
  check_all({
      {"[a]", {}, lit("a")},
      {"(?i)[a]", {}, uclass({{'A', 'A'}, {'a', 'a'}})},
      {"[^\\x00-\\x{10FFFF}]", {}, Hir::never_match()},
      {"(?i)[a-c]", {}, uclass({{'A', 'C'}, {'a', 'c'}})},
      {"(?i)[^a]", {}, negated_u({{'A', 'A'}, {'a', 'a'}})},
      {"(?i)[^k]", {}, negated_u({{'K', 'K'}, {'k', 'k'}, {kKelvin, kKelvin}})},
      {"[a-cx]", {}, uclass({{'a', 'c'}, {'x', 'x'}})},
      {"[[:alpha:]]", {}, uclass({{'A', 'Z'}, {'a', 'z'}})},
      {"[[:^alpha:]]", {}, negated_u({{'A', 'Z'}, {'a', 'z'}})},
      {"(?i)[[:upper:]]", {}, uclass({{'A', 'Z'}, {'a', 'z'}, {0x17F, 0x17F}, {kKelvin, kKelvin}})},
      {"[[:alpha:]&&[^a-m]]", {}, uclass({{'A', 'Z'}, {'n', 'z'}})},
      {"[a-z--[aeiou]]", {}, uclass({{'b', 'd'}, {'f', 'h'}, {'j', 'n'}, {'p', 't'}, {'v', 'z'}})},
      {"[abc~~bcd]", {}, uclass({{'a', 'a'}, {'d', 'd'}})},
      {"(?i)[a-z&&K]", {}, uclass({{'K', 'K'}, {'k', 'k'}, {kKelvin, kKelvin}})},
      {"[a[^b]]", {}, negated_u({{'b', 'b'}})},
      {"[\\d\\s]", {}, Hir::class_(Class([] {
         // The expected class is the union of two table classes, so the row stays right when the
         // tables change.
         ClassUnicode c = perl_unicode_class(unicode::PerlClassKind::Digit);
         c.union_(perl_unicode_class(unicode::PerlClassKind::Space));
         return c;
       }()))},
      {"[x[a-c&&b-d]]", {}, uclass({{'b', 'c'}, {'x', 'x'}})},
  });
}

// Every ASCII class by its name, in both modes, plain and negated: the row
// of the table with that name.
TEST(Translate, EveryAsciiClassByName) {
  // Walking the table itself means a row added to it is tested without any change here.
  for (const unicode::AsciiClass& row : unicode::ASCII_CLASSES) {
    const std::string name(row.name);
    const ClassBytes bytes = ascii_class_bytes(row);
    ClassBytes not_bytes = bytes;
    not_bytes.negate();
    ClassUnicode scalars = ascii_class_unicode(row);
    ClassUnicode not_scalars = scalars;
    not_scalars.negate();
    // The strings behind c_str() are temporaries that live until this whole call ends, so the
    // pointers in the rows are valid while check_all runs. Moving the rows into a named vector
    // first would leave them dangling. The negated byte class runs with utf8 off because it holds
    // bytes above 0x7F; the negated scalar class is fine with utf8 on.
    check_all({
        {("(?-u)[[:" + name + ":]]").c_str(), utf8_on(), Hir::class_(Class(bytes))},
        {("(?-u)[[:^" + name + ":]]").c_str(), {}, Hir::class_(Class(not_bytes))},
        {("[[:" + name + ":]]").c_str(), {}, Hir::class_(Class(scalars))},
        {("[[:^" + name + ":]]").c_str(), utf8_on(), Hir::class_(Class(not_scalars))},
    });
  }
}

// The UTF-8 rule applies to each item as it is built, not just to the final class.
// (?-u)[^[:^alpha:]] comes out as plain ASCII letters, yet with utf8 on the inner [:^alpha:] is
// refused at its own span, 7 to 17. In the same way, a bad range end is reported alone: in
// [a-\xFF] the span 8 to 12 covers just \xFF.
TEST(Translate, ByteModeClasses) {
  check_all({
      {"(?-u)[\\xFF]", {}, byte(0xFF)},
      {"(?-u)[\\xFF]", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 6, 10}},
      {"(?-u)[\\x80-\\xFF]", {}, bclass({{0x80, 0xFF}})},
      {"(?-u)[a-\\xFF]", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 8, 12}},
      {"(?-u)[\xC3\xA9]", {}, ExpectedError{HirErrorKind::UnicodeNotAllowed, 6, 8}},
      {"(?-u)[\\x{E9}]", {}, ExpectedError{HirErrorKind::UnicodeNotAllowed, 6, 12}},
      {"(?-u)[a-\xC3\xA9]", {}, ExpectedError{HirErrorKind::UnicodeNotAllowed, 8, 10}},
      {"(?-u)[^a]", {}, negated_b({{'a', 'a'}})},
      {"(?-u)[^a]", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 5, 9}},
      {"(?-u)[a[^b]]", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 7, 11}},
      {"(?-u)[[:^alpha:]]", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 6, 16}},
      {"(?-u)[^[:^alpha:]]", {}, bclass({{'A', 'Z'}, {'a', 'z'}})},
      {"(?-u)[^[:^alpha:]]", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 7, 17}},
      {"(?i-u)[a-c]", {}, bclass({{'A', 'C'}, {'a', 'c'}})},
      {"(?i-u)[^k]", {}, negated_b({{'K', 'K'}, {'k', 'k'}})},
      {"(?i-u)[a-z&&K]", {}, bclass({{'K', 'K'}, {'k', 'k'}})},
      {"(?-u)[\\d\\x00]", utf8_on(), bclass({{0, 0}, {'0', '9'}})},
      {"(?-u)[\\D]", utf8_on(), ExpectedError{HirErrorKind::InvalidUtf8, 6, 8}},
  });
}

// Settings given before the translation, as the callers set them, and
// their overriding by inline flags.
TEST(Translate, InitialFlags) {
  Settings insensitive;
  insensitive.flags.case_insensitive = true;
  Settings bytes;
  bytes.flags.unicode = false;
  Settings bytes_utf8 = bytes;
  bytes_utf8.utf8 = true;
  // With both flags set, (?-R)$ must fall back to EndLF, not End, which shows that clearing one
  // flag leaves the other in place.
  Settings crlf_multi;
  crlf_multi.flags.multi_line = true;
  crlf_multi.flags.crlf = true;
  check_all({
      {"a", insensitive, uclass({{'A', 'A'}, {'a', 'a'}})},
      {"(?-i)a", insensitive, lit("a")},
      {"(?-i:a)b", insensitive, cat(lit("a"), uclass({{'B', 'B'}, {'b', 'b'}}))},
      {"\\b", bytes, Hir::look(Look::WordAscii)},
      {"(?u)\\b", bytes, Hir::look(Look::WordUnicode)},
      {"\\w", bytes_utf8, bclass({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}})},
      {"\\W", bytes_utf8, ExpectedError{HirErrorKind::InvalidUtf8, 0, 2}},
      {"\\pL", bytes, ExpectedError{HirErrorKind::UnicodeNotAllowed, 0, 3}},
      {"$", crlf_multi, Hir::look(Look::EndCRLF)},
      {"(?-R)$", crlf_multi, Hir::look(Look::EndLF)},
      {".", crlf_multi, negated_u({{'\n', '\n'}, {'\r', '\r'}})},
  });
}

TEST(Translate, ErrorDebugForm) {
  platform::Result<Hir, HirError> got = translate("\\p{Foo}");
  ASSERT_FALSE(got.ok());
  std::ostringstream out;
  out << got.error();
  // Finding the text at position 0 with rfind is a prefix test. The span's own printed form is
  // left out of the comparison.
  EXPECT_EQ(out.str().rfind("Error { kind: UnicodePropertyNotFound, pattern: \"\\\\p{Foo}\", span: ", 0), 0u)
      << out.str();
  // One line whatever the pattern holds.
  HirError multi_line{HirErrorKind::InvalidUtf8, "a\n\"\t\r\x01\x7F\xC3\xA9", ast::Span{}};
  std::ostringstream text;
  text << multi_line;
  EXPECT_EQ(text.str().substr(0, text.str().find(", span: ")),
            "Error { kind: InvalidUtf8, pattern: \"a\\n\\\"\\t\\r\\u{01}\\u{7f}\xC3\xA9\"");
}

// Every kind's display text, in the order of the kinds.
TEST(Translate, ErrorKindTexts) {
  const std::pair<HirErrorKind, const char*> rows[] = {
      {HirErrorKind::UnicodeNotAllowed, "Unicode not allowed here"},
      {HirErrorKind::InvalidUtf8, "pattern can match invalid UTF-8"},
      {HirErrorKind::InvalidLineTerminator, "invalid line terminator, must be ASCII"},
      {HirErrorKind::UnicodePropertyNotFound, "Unicode property not found"},
      {HirErrorKind::UnicodePropertyValueNotFound, "Unicode property value not found"},
      {HirErrorKind::UnicodePerlClassNotFound,
       "Unicode-aware Perl class not found (make sure the unicode-perl feature is enabled)"},
      {HirErrorKind::UnicodeCaseUnavailable,
       "Unicode-aware case insensitivity matching is not available (make sure the unicode-case feature is enabled)"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // Ties each kind's numeric value to its row, so reordering the enumeration or putting a kind
    // in the middle fails here.
    EXPECT_EQ(static_cast<std::size_t>(rows[i].first), i);
    EXPECT_EQ(hir_error_text(rows[i].first), rows[i].second);
  }
  std::ostringstream names;
  // Streaming a kind prints its identifier, unlike hir_error_text, which gives the sentence.
  names << HirErrorKind::UnicodePerlClassNotFound << ' ' << HirErrorKind::UnicodeCaseUnavailable;
  EXPECT_EQ(names.str(), "UnicodePerlClassNotFound UnicodeCaseUnavailable");
}

// A flag has three states: on, off and unset. The list (?m-i) turns m on and overrides the
// inherited i, crlf is not mentioned and keeps its inherited false, and unicode stays unset, which
// is_unicode reads as true.
TEST(Translate, FlagsFromLists) {
  Flags current;
  current.case_insensitive = true;
  current.crlf = false;
  ast::Parser parser;
  platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*ast::PatternText::from_utf8("(?m-i)"));
  ASSERT_TRUE(parsed.ok());
  const Flags flags = Flags::from_ast(parsed.value().as_flags_directive()->flags, current);
  EXPECT_EQ(flags.multi_line, std::optional<bool>(true));
  EXPECT_EQ(flags.case_insensitive, std::optional<bool>(false));
  EXPECT_EQ(flags.crlf, std::optional<bool>(false));
  EXPECT_FALSE(flags.unicode.has_value());
  EXPECT_TRUE(flags.is_unicode());
}

// A case-insensitive literal and the bracketed class of that one character
// mean the same: the literal becomes a class exactly when folding can change
// it. Checked for every scalar value of the blocks that hold cased letters
// in Unicode mode, and for every ASCII character in byte mode.
TEST(Translate, CaseInsensitiveLiteralEqualsItsBracketedClass) {
  // Four bytes are enough for the UTF-8 form of any scalar value. The text appears in the failure
  // message only.
  auto text_of = [](char32_t c) {
    std::uint8_t bytes[4];
    const std::size_t n = utf8::encode_utf8(c, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), n);
  };
  // Latin to the enclosed letters, Glagolitic to Coptic and Georgian,
  // Cyrillic and Latin extensions, the full-width forms, Deseret to Osage,
  // Vithkuqi, Old Hungarian, Warang Citi, Medefaidrin, Adlam.
  const std::pair<char32_t, char32_t> blocks[] = {
      {0x0000, 0x24FF}, {0x2C00, 0x2D2F}, {0xA640, 0xA7FF}, {0xAB70, 0xABBF}, {0xFF00, 0xFF5F},
      {0x10400, 0x104FF}, {0x10570, 0x105BF}, {0x10C80, 0x10CFF}, {0x118A0, 0x118FF}, {0x16E40, 0x16E9F},
      {0x1E900, 0x1E95F},
  };
  // Counts the literals that became classes. Without it the test would also pass if folding did
  // nothing, since both forms would then be equal literals.
  std::size_t folded = 0;
  for (const auto& [first, last] : blocks) {
    // Both ends of a block are included. No block reaches into the surrogates, so each value can
    // be written as an escape that parses.
    for (char32_t c = first; c <= last; ++c) {
      // Escaped so that meta characters and white space stay literals.
      char ch[16];
      std::snprintf(ch, sizeof ch, "\\x{%X}", static_cast<unsigned>(c));
      const std::string literal = std::string("(?i)") + ch;
      const std::string bracketed = std::string("(?i)[") + ch + "]";
      platform::Result<Hir, HirError> a = translate(literal);
      platform::Result<Hir, HirError> b = translate(bracketed);
      ASSERT_TRUE(a.ok() && b.ok()) << literal;
      if (a.value() != b.value()) {
        ADD_FAILURE() << literal << " gives " << debug(a.value()) << " but " << bracketed << " gives "
                      << debug(b.value()) << " (" << text_of(c) << ")";
        // Stops at the first mismatch, as one broken folding rule could otherwise print thousands
        // of failures.
        return;
      }
      if (a.value().get<Class>() != nullptr) ++folded;
    }
  }
  EXPECT_GT(folded, 2000u);
  for (int c = 0; c < 0x80; ++c) {
    char hex[8];
    // Two digits are needed because the byte form of \x takes exactly two: the value 9 must be
    // written \x09.
    std::snprintf(hex, sizeof hex, "%02X", c);
    const std::string literal = std::string("(?i-u)\\x") + hex;
    const std::string bracketed = std::string("(?i-u)[\\x") + hex + "]";
    platform::Result<Hir, HirError> a = translate(literal);
    platform::Result<Hir, HirError> b = translate(bracketed);
    ASSERT_TRUE(a.ok() && b.ok()) << literal;
    EXPECT_EQ(a.value(), b.value()) << literal;
  }
}

// Escaped text parses back to a literal of exactly that text.
TEST(Translate, EscapedTextIsItsOwnLiteral) {
  // The samples cover meta characters, the characters special only within brackets, non-ASCII text
  // and a whole bracketed class name.
  for (const char* text : {"a.b*c", "x-y", "\\.+*?()|[]{}^$#&-~", "\xC3\xA9 (1)", "[[:alpha:]]"}) {
    const std::string escaped = unicode::escape(text);
    platform::Result<Hir, HirError> got = translate(escaped);
    ASSERT_TRUE(got.ok()) << escaped;
    EXPECT_EQ(got.value(), lit(text)) << escaped;
  }
}

// A pattern nested far deeper than a call stack allows translates, because
// neither the walk nor the translation recurses.
TEST(Translate, DeepNestingUsesNoCallStack) {
  // Each level opens a group holding a, a bar and a nested class, and the second loop closes them
  // all with a star. That nests groups, alternations and repetitions 10000 deep in a pattern of
  // 130000 bytes.
  constexpr int kDepth = 10000;
  std::string pattern;
  for (int i = 0; i < kDepth; ++i) pattern += "(?:a|[b[c]]";
  for (int i = 0; i < kDepth; ++i) pattern += ")*";
  // The translate helper does not expose the parser's nesting limit, so the parser is set up by
  // hand with a limit far above the depth used.
  ast::Parser parser;
  parser.nest_limit = 1u << 30;
  platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*ast::PatternText::from_utf8(pattern));
  ASSERT_TRUE(parsed.ok());
  Translator translator;
  platform::Result<Hir, HirError> got = translator.translate(pattern, parsed.value());
  ASSERT_TRUE(got.ok());
  // The outermost star allows zero rounds, so the shortest match is empty however deep the inside
  // is.
  EXPECT_EQ(got.value().properties().minimum_len(), 0u);
}

}  // namespace
}  // namespace zk::regex::syntax::hir
