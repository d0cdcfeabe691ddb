// Glob parsing, translation and classification, held against tables of
// (glob, options) with the expected tokens, regex text and strategy, and a
// table of error displays; then the nesting limit of alternations and globs
// of a million bytes that would take a recursive parser or translator deep
// (the Deep tests run again under a 512 KiB stack).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glob/pattern.h"
#include "glob/test_options.h"

namespace zk::glob {
namespace {

// Drives the glob builder from tables and compares what comes out as text: the token list's debug
// form, the regex and the strategy for globs that build, the whole message for globs that do not.
// The regex text is never compiled or run against a path here, so these tests pin its spelling
// rather than what it matches. A row's letters become parse options, which go to the builder
// before build(), and the result is read through value() or error() once an assertion has settled
// which of the two it holds. The tests share nothing but constant tables and two helpers, so they
// can run in any order.
GlobParseOptions opts(std::string_view letters) { return testing::options_from_letters(letters); }

// One glob that must build, with the results expected of it. The fields are C strings, so a glob
// in this table ends at its first zero byte.
struct Case {
  // Where a letter that is also a hexadecimal digit follows a raw byte, the literal is split, as
  // in "\xff" "b"; joined, the b would be read as part of the escape.
  const char* glob;
  // The order of the letters does not matter, and a letter other than i, s, b, e or u sets
  // nothing, so a mistyped one leaves the row running with that option off.
  const char* options;
  const char* tokens;  // nullptr: not checked
  // A byte from 0x80 up appears here as four ASCII characters: the single glob byte 0xff is
  // expected as a backslash, an x and two f's, hence the doubled backslash in the source.
  const char* regex;
  // The payload is quoted inside the text. For FileNameRegex it is a complete regex of its own,
  // with "(?-u)" and, for option i, "(?i)" repeated, but without the part for the leading
  // directories.
  const char* strategy;
};

const Case kCases[] = {
    {"", "", "[]", "(?-u)^$", "FullRegex"},
    {"**", "", "[LeadingAnyDirs]", "(?-u)^.*$", "FullRegex"},
    {"**/", "", "[LeadingAnyDirs]", "(?-u)^.*$", "FullRegex"},
    {"**/**", "", "[LeadingAnyDirs]", "(?-u)^.*$", "FullRegex"},
    {"foo/**", "", "[Literal('f'), Literal('o'), Literal('o'), TrailingAnyDirs]", "(?-u)^foo/.*$",
     "Prefix(\"foo/\")"},
    {"a/**/b", "", "[Literal('a'), InnerAnyDirs, Literal('b')]", "(?-u)^a(?:/|/.*/)b$", "FullRegex"},
    {"a/**/**", "", "[Literal('a'), TrailingAnyDirs]", "(?-u)^a/.*$", "Prefix(\"a/\")"},
    {"**/foo", "", "[LeadingAnyDirs, Literal('f'), Literal('o'), Literal('o')]", "(?-u)^(?:/?|.*/)foo$",
     "FileNameLiteral(\"foo\")"},
    {"a**", "", "[Literal('a'), AnyRun, AnyRun]", "(?-u)^a.*.*$", "FullRegex"},
    {"a**b", "", "[Literal('a'), AnyRun, AnyRun, Literal('b')]", "(?-u)^a.*.*b$", "FullRegex"},
    {"a/**b", "", "[Literal('a'), Literal('/'), AnyRun, AnyRun, Literal('b')]", "(?-u)^a/.*.*b$", "FullRegex"},
    {"**a", "", "[AnyRun, AnyRun, Literal('a')]", "(?-u)^.*.*a$", "FullRegex"},
    {"*.txt", "", nullptr, "(?-u)^.*\\.txt$", "Extension(\".txt\")"},
    {"*.txt", "s", nullptr, "(?-u)^[^/]*\\.txt$", "RequiredExtension(\".txt\")"},
    {"*.txt", "i", nullptr, "(?-u)(?i)^.*\\.txt$", "FullRegex"},
    {"**/*.txt", "", nullptr, "(?-u)^(?:/?|.*/).*\\.txt$", "Extension(\".txt\")"},
    {"**/*.txt", "s", nullptr, "(?-u)^(?:/?|.*/)[^/]*\\.txt$", "Extension(\".txt\")"},
    {"**/*.txt", "is", nullptr, "(?-u)(?i)^(?:/?|.*/)[^/]*\\.txt$", "FileNameRegex(\"(?-u)(?i)^[^/]*\\.txt$\")"},
    {"*.", "", nullptr, "(?-u)^.*\\.$", "Extension(\".\")"},
    {"foo.txt", "", nullptr, "(?-u)^foo\\.txt$", "WholeLiteral(\"foo.txt\")"},
    {"**/foo.txt", "", nullptr, "(?-u)^(?:/?|.*/)foo\\.txt$", "FileNameLiteral(\"foo.txt\")"},
    {"src/*", "", nullptr, "(?-u)^src/.*$", "Prefix(\"src/\")"},
    {"src/*", "s", nullptr, "(?-u)^src/[^/]*$", "FullRegex"},
    {"src/**", "", nullptr, "(?-u)^src/.*$", "Prefix(\"src/\")"},
    {"/**", "", "[TrailingAnyDirs]", "(?-u)^/.*$", "Prefix(\"/\")"},
    {"*.tar.gz", "", nullptr, "(?-u)^.*\\.tar\\.gz$", "Suffix(\".tar.gz\")"},
    {"*.tar.gz", "s", nullptr, "(?-u)^[^/]*\\.tar\\.gz$", "RequiredExtension(\".gz\")"},
    {"**/foo/bar", "", nullptr, "(?-u)^(?:/?|.*/)foo/bar$", "Suffix(\"/foo/bar\", component)"},
    {"**/foo[0-9]", "s", nullptr, "(?-u)^(?:/?|.*/)foo[0-9]$", "FileNameRegex(\"(?-u)^foo[0-9]$\")"},
    {"**/[!/]x", "", "[LeadingAnyDirs, CharClass(!['/']), Literal('x')]", "(?-u)^(?:/?|.*/)[^/]x$",
     "FileNameRegex(\"(?-u)^[^/]x$\")"},
    {"**/[!a]x", "", nullptr, "(?-u)^(?:/?|.*/)[^a]x$", "FullRegex"},
    {"**/[.-0]x", "", nullptr, "(?-u)^(?:/?|.*/)[\\.-0]x$", "FullRegex"},
    {"**/[!.-0]x", "", nullptr, "(?-u)^(?:/?|.*/)[^\\.-0]x$", "FileNameRegex(\"(?-u)^[^\\.-0]x$\")"},
    {"{a,b}", "", "[Alternation([[Literal('a')], [Literal('b')]])]", "(?-u)^(?:a|b)$", "FullRegex"},
    {"{a,}", "", nullptr, "(?-u)^(?:a)$", "FullRegex"},
    {"{a,}", "e", nullptr, "(?-u)^(?:a|)$", "FullRegex"},
    {"{}", "", "[Alternation([[]])]", "(?-u)^$", "FullRegex"},
    {"{}", "e", nullptr, "(?-u)^(?:)$", "FullRegex"},
    {"x{,}y", "", nullptr, "(?-u)^xy$", "FullRegex"},
    {"{a,{b,c}}", "",
     "[Alternation([[Literal('a')], [Alternation([[Literal('b')], [Literal('c')]])]])]",
     "(?-u)^(?:a|(?:b|c))$", "FullRegex"},
    {"{a/**,b}", "", nullptr, "(?-u)^(?:a/.*|b)$", "FullRegex"},
    {"{a,**}", "", "[Alternation([[Literal('a')], [AnyRun, AnyRun]])]", "(?-u)^(?:a|.*.*)$", "FullRegex"},
    {"{**/a,b}", "", "[Alternation([[LeadingAnyDirs, Literal('a')], [Literal('b')]])]",
     "(?-u)^(?:(?:/?|.*/)a|b)$", "FullRegex"},
    {"a,b", "", "[Literal('a'), Literal(','), Literal('b')]", "(?-u)^a,b$", "WholeLiteral(\"a,b\")"},
    {"[a", "u", "[Literal('['), Literal('a')]", "(?-u)^\\[a$", "WholeLiteral(\"[a\")"},
    {"[a[b", "u", "[Literal('['), Literal('a'), Literal('['), Literal('b')]", "(?-u)^\\[a\\[b$",
     "WholeLiteral(\"[a[b\")"},
    {"[!a", "u", "[Literal('['), Literal('!'), Literal('a')]", "(?-u)^\\[!a$", "WholeLiteral(\"[!a\")"},
    {"\\", "", "[Literal('/')]", "(?-u)^/$", "WholeLiteral(\"/\")"},
    {"a\\**", "", "[Literal('a'), TrailingAnyDirs]", "(?-u)^a/.*$", "Prefix(\"a/\")"},
    {"\\*", "b", "[Literal('*')]", "(?-u)^\\*$", "WholeLiteral(\"*\")"},
    {"\\{a\\}", "b", nullptr, "(?-u)^\\{a\\}$", "WholeLiteral(\"{a}\")"},
    {"\u00e9", "", "[Literal('\u00e9')]", "(?-u)^\\xc3\\xa9$", "WholeLiteral(\"\u00e9\")"},
    {"[\u00e9]", "", nullptr, "(?-u)^[\\xc3\\xa9]$", "FullRegex"},
    {"a\xff" "b", "", "[Literal('a'), Literal('\\xff'), Literal('b')]", "(?-u)^a\\xffb$",
     "WholeLiteral(\"a\xff" "b\")"},
    {"[\xfe-\xff]", "", "[CharClass(['\\xfe'-'\\xff'])]", "(?-u)^[\\xfe-\\xff]$", "FullRegex"},
    {"\xc3", "", "[Literal('\\xc3')]", "(?-u)^\\xc3$", "WholeLiteral(\"\xc3\")"},
    // A raw byte sorts against a character by the character's bytes.
    {"[\x80-\u00e9]", "", "[CharClass(['\\x80'-'\u00e9'])]", "(?-u)^[\\x80-\\xc3\\xa9]$", "FullRegex"},
    {"[\xc3-\u00e9]", "", nullptr, "(?-u)^[\\xc3-\\xc3\\xa9]$", "FullRegex"},
    {"[\U0001F600-\xff]", "", nullptr, "(?-u)^[\\xf0\\x9f\\x98\\x80-\\xff]$", "FullRegex"},
    {"[.]", "", "[CharClass(['.'])]", "(?-u)^[\\.]$", "FullRegex"},
    {"a+b", "", nullptr, "(?-u)^a\\+b$", "WholeLiteral(\"a+b\")"},
    {"#$&()|~^", "", nullptr, "(?-u)^\\#\\$\\&\\(\\)\\|\\~\\^$", "WholeLiteral(\"#$&()|~^\")"},
    {"[]a]", "", "[CharClass([']', 'a'])]", "(?-u)^[\\]a]$", "FullRegex"},
    {"[a-]", "", "[CharClass(['a', '-'])]", "(?-u)^[a\\-]$", "FullRegex"},
    {"[-a]", "", "[CharClass(['-', 'a'])]", "(?-u)^[\\-a]$", "FullRegex"},
    {"[!a-c]", "", "[CharClass(!['a'-'c'])]", "(?-u)^[^a-c]$", "FullRegex"},
    {"[^a-c]", "", "[CharClass(!['a'-'c'])]", "(?-u)^[^a-c]$", "FullRegex"},
    {"[!]]", "", "[CharClass(![']'])]", "(?-u)^[^\\]]$", "FullRegex"},
    {"[\\*{,]", "b", "[CharClass(['\\', '*', '{', ','])]", "(?-u)^[\\\\\\*\\{,]$", "FullRegex"},
    {"[a-c-e]", "", "[CharClass(['a'-'e'])]", "(?-u)^[a-e]$", "FullRegex"},
    {"?", "", "[AnyChar]", "(?-u)^.$", "FullRegex"},
    {"?", "s", "[AnyChar]", "(?-u)^[^/]$", "FullRegex"},
    {"*", "", "[AnyRun]", "(?-u)^.*$", "FullRegex"},
    {"**/*", "s", nullptr, "(?-u)^(?:/?|.*/)[^/]*$", "FileNameRegex(\"(?-u)^[^/]*$\")"},
    {"**/*", "", nullptr, "(?-u)^(?:/?|.*/).*$", "FullRegex"},
    {"a/*", "", nullptr, "(?-u)^a/.*$", "Prefix(\"a/\")"},
    {"*/a", "", nullptr, "(?-u)^.*/a$", "Suffix(\"/a\")"},
    {"**/.*", "", nullptr, "(?-u)^(?:/?|.*/)\\..*$", "FullRegex"},
    {"**/a.b.c", "", nullptr, "(?-u)^(?:/?|.*/)a\\.b\\.c$", "FileNameLiteral(\"a.b.c\")"},
    {"x/y.rs", "", nullptr, "(?-u)^x/y\\.rs$", "WholeLiteral(\"x/y.rs\")"},
    {"x/*.rs", "s", nullptr, "(?-u)^x/[^/]*\\.rs$", "RequiredExtension(\".rs\")"},
    {"x/*.rs", "", nullptr, "(?-u)^x/.*\\.rs$", "RequiredExtension(\".rs\")"},
};

// A row that fails to build ends the whole test, because there is no value to inspect; a wrong
// token list, regex or strategy is reported and the remaining rows still run.
TEST(GlobPatternTest, TokensRegexAndStrategy) {
  for (const Case& c : kCases) {
    // Names the row in any failure below, since the assertions sit on the same source lines for
    // the whole table.
    SCOPED_TRACE(std::string("glob \"") + c.glob + "\" options \"" + c.options + "\"");
    auto built = GlobPatternBuilder(c.glob).options(opts(c.options)).build();
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a result that holds a glob.
    ASSERT_TRUE(built.ok()) << built.error().display();
    const GlobPattern& glob = built.value();
    // The stored text stays as written even where parsing reads it differently: a lone backslash
    // without option b becomes the token '/', yet glob() still returns the backslash.
    EXPECT_EQ(glob.glob(), c.glob);
    EXPECT_EQ(glob.options(), opts(c.options));
    if (c.tokens != nullptr) {
      EXPECT_EQ(tokens_debug(glob.tokens()), c.tokens);
    }
    EXPECT_EQ(glob.regex(), c.regex);
    EXPECT_EQ(glob.classify().debug(), c.strategy);
  }
}

// The glob is picked so that the defaults show in the regex. With escaping off the backslash is a
// literal '/' and the star stays a wildcard, giving "^/.*\.txt$"; with escaping on, the star would
// be literal.
TEST(GlobPatternTest, NewHasEveryOptionOff) {
  auto built = GlobPattern::new_("\\*.txt");
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built.value().options(), GlobParseOptions{});
  EXPECT_EQ(built.value().regex(), "(?-u)^/.*\\.txt$");
}

// One glob that must be refused. The display holds the complete message, including the glob text
// with its raw bytes unchanged.
struct ErrorCase {
  const char* glob;
  const char* options;
  const char* display;
};

// In "[]" the ']' comes first and so is a member of the class, which leaves the class unclosed.
// The raw-byte rows need the comparison by bytes: U+00E9 is C3 A9, and C3 is above 80, so that
// range is reversed, although by value 0xE9 is below the raw byte's 0xDC80. Likewise FF is above
// the F0 that starts U+1F600. Option u forgives an open '[' but has no effect on a stray '}' or a
// dangling backslash.
const ErrorCase kErrors[] = {
    {"[a", "", "error parsing glob '[a': unclosed character class; missing ']'"},
    {"[!", "", "error parsing glob '[!': unclosed character class; missing ']'"},
    {"[]", "", "error parsing glob '[]': unclosed character class; missing ']'"},
    {"[z-a]", "", "error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
    {"[a--]", "", "error parsing glob '[a--]': invalid range; 'a' > '-'"},
    {"[\xff-a]", "", "error parsing glob '[\xff-a]': invalid range; '\xff' > 'a'"},
    // Range ends compare by their bytes, raw bytes included.
    {"[\u00e9-\x80]", "", "error parsing glob '[\u00e9-\x80]': invalid range; '\u00e9' > '\x80'"},
    {"[\xff-\U0001F600]", "", "error parsing glob '[\xff-\U0001F600]': invalid range; '\xff' > '\U0001F600'"},
    {"}", "", "error parsing glob '}': unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"},
    {"{a}}", "", "error parsing glob '{a}}': unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"},
    {"{a", "", "error parsing glob '{a': unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"},
    {"{a,{b}", "",
     "error parsing glob '{a,{b}': unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"},
    {"\\", "b", "error parsing glob '\\': dangling '\\'"},
    {"a\\", "bu", "error parsing glob 'a\\': dangling '\\'"},
    {"[a]}", "u", "error parsing glob '[a]}': unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"},
};

TEST(GlobPatternTest, ErrorDisplays) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(std::string("glob \"") + c.glob + "\"");
    auto built = GlobPatternBuilder(c.glob).options(opts(c.options)).build();
    // If the glob builds after all, the message shows its regex; the assertion also keeps error()
    // below from being called on a success.
    ASSERT_FALSE(built.ok()) << "built " << built.value().regex();
    EXPECT_EQ(built.error().display(), c.display);
    // The error carries the whole glob, not just the part read before the failure.
    EXPECT_EQ(built.error().glob(), std::optional<std::string>(c.glob));
  }
}

// Builds the kinds by hand, since no row of kErrors produces them. A regex kind has no fixed
// wording and displays the message it was given.
TEST(GlobPatternTest, KindTexts) {
  const std::pair<GlobErrorKind, const char*> kinds[] = {
      {GlobErrorKind::of(GlobErrorTag::InvalidRecursive), "invalid use of **; must be one path component"},
      {GlobErrorKind::of(GlobErrorTag::NestedAlternates), "nested alternate groups are not allowed"},
      {GlobErrorKind::regex("error building NFA"), "error building NFA"},
  };
  for (const auto& [kind, text] : kinds) {
    EXPECT_EQ(kind.display(), text);
    // Without a glob text the display is the kind's text alone.
    EXPECT_EQ(GlobError(std::nullopt, kind).display(), text);
  }
  // With a glob text present, the usual prefix goes in front of a regex message too.
  EXPECT_EQ(GlobError(std::string("x"), GlobErrorKind::regex("error parsing pattern 0")).display(),
            "error parsing glob 'x': error parsing pattern 0");
}

// Gives 2 * depth + 1 bytes, so nested(2) is "{{a}}". Each level is an alternation with a single
// branch.
std::string nested(std::size_t depth) {
  return std::string(depth, '{') + "a" + std::string(depth, '}');
}

// Pins both sides of the limit: 250 levels build and 251 are refused.
TEST(GlobPatternTest, DeepAlternationsNestAtMostTheLimit) {
  auto deepest = GlobPatternBuilder(nested(kMaxAlternationDepth)).build();
  ASSERT_TRUE(deepest.ok()) << deepest.error().display();
  // A single-branch alternation keeps its group, "{a}" becoming "(?:a)", so 250 levels must give
  // exactly 250 nested groups around the one literal.
  std::string want = "(?-u)^";
  for (std::size_t i = 0; i < kMaxAlternationDepth; ++i) want += "(?:";
  want += "a";
  for (std::size_t i = 0; i < kMaxAlternationDepth; ++i) want += ")";
  EXPECT_EQ(deepest.value().regex(), want + "$");
  // Copying and comparing the token tree both recurse once per level through the nested vectors,
  // which is why the depth needs a bound at all.
  const GlobPattern copy = deepest.value();
  EXPECT_EQ(copy.tokens(), deepest.value().tokens());

  const std::string too_deep = nested(kMaxAlternationDepth + 1);
  auto refused = GlobPatternBuilder(too_deep).build();
  ASSERT_FALSE(refused.ok());
  // Compares the complete error, so the refused glob's text must be in it as well as the kind.
  EXPECT_EQ(refused.error(), GlobError(too_deep, GlobErrorKind::of(GlobErrorTag::NestedAlternates)));
}

TEST(GlobPatternTest, DeepMillionByteGlobs) {
  std::string braces_and_classes;
  // Two bytes 500000 times make a million bytes holding neither ']' nor '}', so no class or
  // alternation ever closes.
  for (std::size_t i = 0; i < 500000; ++i) braces_and_classes += "{[";
  // The first class runs to the end unclosed; allowed, it is a literal '['
  // and the braces go on to the nesting limit.
  const std::pair<const char*, GlobErrorTag> outcomes[] = {{"", GlobErrorTag::UnclosedClass},
                                                           {"u", GlobErrorTag::NestedAlternates},
                                                           {"bu", GlobErrorTag::NestedAlternates}};
  for (const auto& [options, tag] : outcomes) {
    auto built = GlobPatternBuilder(braces_and_classes).options(opts(options)).build();
    ASSERT_FALSE(built.ok());
    // The message is cut to 80 bytes because the error holds the million-byte glob.
    EXPECT_EQ(built.error().kind().tag, tag) << built.error().debug().substr(0, 80);
  }
  // Classes alone: one scan to the end, then every '[' is literal.
  const std::string classes(1000000, '[');
  // Looking for ']' afresh from each '[' would take about 5 * 10^11 steps on this input when
  // unclosed classes are allowed, so the failed search has to be remembered.
  auto unclosed = GlobPatternBuilder(classes).build();
  ASSERT_FALSE(unclosed.ok());
  EXPECT_EQ(unclosed.error().kind().tag, GlobErrorTag::UnclosedClass);
  auto literal = GlobPatternBuilder(classes).allow_unclosed_class(true).build();
  ASSERT_TRUE(literal.ok());
  // One literal token per byte, so none of the brackets was dropped or merged.
  EXPECT_EQ(literal.value().tokens().size(), classes.size());
  EXPECT_EQ(literal.value().classify().tag, GlobStrategyTag::WholeLiteral);
  // Alternations side by side at the limit's depth.
  std::string wide;
  while (wide.size() < 100000) wide += nested(kMaxAlternationDepth);
  // Each piece is 501 bytes, so 200 of them pass 100000 bytes and hold 50000 alternations. This
  // builds because the limit counts alternations open at the same time, not their total.
  auto many = GlobPatternBuilder(wide).build();
  ASSERT_TRUE(many.ok());
  // Although the glob matches just one string, a run of a's, an alternation is not reduced to its
  // literal.
  EXPECT_EQ(many.value().classify().tag, GlobStrategyTag::FullRegex);
}

}  // namespace
}  // namespace zk::glob
