// Glob sets: how a path splits into file name and extension, a table of
// (globs, path) -> matching glob indices over every matcher kind and its
// edge cases, and the build failures that are error values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glob/multi_glob.h"
#include "glob/test_options.h"

namespace zk::glob {
namespace {

// Expected parts of one path. The accessors return views, so comparing them with these C strings
// compares bytes, not pointers.
struct CandidateCase {
  const char* path;
  const char* file_name;
  const char* extension;
};

// The file name is cut first and the extension is searched only inside it, so the dot of
// "x.d/file" gives no extension. A file name of exactly ".." becomes empty and takes its extension
// with it, while "..." stays a name whose last dot starts the extension ".".
const CandidateCase kCandidates[] = {
    {"", "", ""},
    {"a", "a", ""},
    {"a/b.txt", "b.txt", ".txt"},
    {"a/", "", ""},
    {"..", "", ""},
    {"foo/..", "", ""},
    {"foo/...", "...", "."},
    {"foo.", "foo.", "."},
    {".bashrc", ".bashrc", ".bashrc"},
    {"a.tar.gz", "a.tar.gz", ".gz"},
    {"x.d/file", "file", ""},
    {"a/.", ".", "."},
    // '\' is an ordinary byte of a file name.
    {"a\\b.txt", "a\\b.txt", ".txt"},
    {"d/a\\b", "a\\b", ""},
};

TEST(PathCandidateTest, FileNameAndExtension) {
  for (const CandidateCase& c : kCandidates) {
    SCOPED_TRACE(std::string("path \"") + c.path + "\"");
    const PathCandidate borrowed = PathCandidate::new_(c.path);
    const PathCandidate owned = PathCandidate::new_owned(c.path);
    // Both ways of construction must give the same parts. The borrowed one may view `c.path`
    // because the table's string literals outlive it.
    for (const PathCandidate* candidate : {&borrowed, &owned}) {
      EXPECT_EQ(candidate->path(), c.path);
      EXPECT_EQ(candidate->file_name(), c.file_name);
      EXPECT_EQ(candidate->extension(), c.extension);
    }
    // An owned candidate keeps its parts through copies and moves.
    PathCandidate moved = PathCandidate(owned);
    // The parts are stored as offsets and cut from the new object's own string. Stored views would
    // still point into `owned`, whose short paths typically sit inside the string object itself.
    EXPECT_EQ(moved.file_name(), c.file_name);
    EXPECT_EQ(moved.extension(), c.extension);
  }
}

// A glob with its options by letter: i case-insensitive, s literal
// separator, b backslash escape, e empty alternates, u allow unclosed.
struct Glob {
  // Borrowed, and ends at the first zero byte; a string passed through c_str() has to live until
  // the glob is made.
  const char* text;
  const char* options = "";
};

// A failed build is recorded with ADD_FAILURE because the ASSERT macros need a function returning
// void.
GlobPattern make_glob(const Glob& g) {
  GlobPatternBuilder builder(g.text);
  builder.options(testing::options_from_letters(g.options));
  auto built = builder.build();
  if (!built.ok()) ADD_FAILURE() << built.error().display();
  return std::move(built).value();
}

// Globs are added in list order, so a glob's position in `globs` is the index that the expected
// lists name.
MultiGlob make_set(const std::vector<Glob>& globs) {
  MultiGlobBuilder builder;
  for (const Glob& g : globs) builder.add(make_glob(g));
  auto built = builder.build();
  if (!built.ok()) ADD_FAILURE() << built.error().display();
  return std::move(built).value();
}

// Gives "[0, 2]" for the indices 0 and 2 and "[]" for none, so a failed comparison prints both
// lists readably.
std::string show(const std::vector<std::size_t>& indices) {
  std::string out = "[";
  for (std::size_t i = 0; i < indices.size(); ++i) out += (i > 0 ? ", " : "") + std::to_string(indices[i]);
  return out + "]";
}

// `want` must be ascending and without repeats, since it is compared in order. An empty `want`
// also means that is_match_candidate must return false.
struct SetCase {
  const char* name;
  std::vector<Glob> globs;
  std::string path;
  std::vector<std::size_t> want;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// and candidates viewing its paths stay valid.
const std::vector<SetCase>& set_cases() {
  // In the backslash row, glob 3 lacks option b, so its '\' parses as '/' and it looks for
  // "a/b.txt"; glob 2 escapes the backslash and matches the real byte. In the mask row, 65 mod 64
  // is 1, the bit of the one-byte key "a", so only the map lookup can reject the path. Repeated
  // globs keep separate indices.
  static const std::vector<SetCase> cases = {
      {"empty set", {}, "a", {}},
      {"empty set, empty path", {}, "", {}},
      {"two extension globs", {{"*.txt"}, {"**/*.txt"}}, "a/b.txt", {0, 1}},
      {"same glob twice, literal", {{"a/b"}, {"a/b"}}, "a/b", {0, 1}},
      {"same glob twice, prefix", {{"src/**"}, {"src/**"}}, "src/x", {0, 1}},
      {"same glob twice, suffix", {{"*.tar.gz"}, {"*.tar.gz"}}, "x.tar.gz", {0, 1}},
      {"same glob twice, regex", {{"a?c"}, {"a?c"}}, "abc", {0, 1}},
      {"component suffix, exact", {{"**/foo/bar"}}, "foo/bar", {0}},
      {"component suffix, below", {{"**/foo/bar"}}, "x/foo/bar", {0}},
      {"component suffix, not inside a name", {{"**/foo/bar"}}, "xfoo/bar", {}},
      {"prefix with content", {{"src/**"}}, "src/a", {0}},
      {"prefix, directory itself", {{"src/**"}}, "src/", {0}},
      {"prefix, bare name", {{"src/**"}}, "src", {}},
      {"prefix of a longer name", {{"src*"}}, "srcx/y", {0}},
      {"backslash path is one file name",
       {{"*.txt"}, {"**/b.txt"}, {"a\\\\b.txt", "b"}, {"a\\b.txt"}},
       "a\\b.txt",
       {0, 2}},
      {"required extension", {{"*.tar.gz", "s"}}, "foo.tar.gz", {0}},
      {"required extension, not below a directory", {{"*.tar.gz", "s"}}, "d/foo.tar.gz", {}},
      {"required extension, regex decides", {{"*.tar.gz", "s"}}, "foo.gz", {}},
      {"case-insensitive full regex", {{"*.TXT", "i"}}, "a.txt", {0}},
      {"case-insensitive file-name regex", {{"**/*.TXT", "is"}}, "d/A.Txt", {0}},
      {"dot-dot path tries file-name regexes on \"..\"", {{"**/.?", "s"}, {"**/.."}}, "foo/..", {0}},
      {"bare dot-dot", {{"**/.?", "s"}}, "..", {0}},
      {"file-name regex on an empty file name", {{"**/*", "s"}}, "a/", {0}},
      {"extension map for a dot file", {{"*.bashrc"}}, ".bashrc", {0}},
      {"mask bit shared, lookup decides", {{"a"}}, std::string(65, 'a'), {}},
      {"every matcher kind at once",
       {{"*.rs"},
        {"**/Cargo.toml"},
        {"src/lib.rs"},
        {"*.tar.gz"},
        {"src/**"},
        {"src/*.rs", "s"},
        {"**/l?b.rs", "s"},
        {"s{rc,x}/*"},
        {"**/foo/bar"}},
       "src/lib.rs",
       {0, 2, 4, 5, 6, 7}},
      {"file-name literal", {{"**/Cargo.toml"}, {"Cargo.toml"}}, "a/b/Cargo.toml", {0}},
      {"file-name literal at the root", {{"**/Cargo.toml"}, {"Cargo.toml"}}, "Cargo.toml", {0, 1}},
      {"suffix without component", {{"*.tar.gz"}}, "a/b.tar.gz", {0}},
      {"full regex", {{"a/**/b"}}, "a/x/y/b", {0}},
      {"full regex, no match", {{"a/**/b"}}, "a/x/y/c", {}},
      {"empty glob matches the empty path", {{""}}, "", {0}},
      {"empty glob only the empty path", {{""}}, "a", {}},
      {"invalid UTF-8 byte in a glob", {{"*\xff"}}, "a\xff", {0}},
      {"raw byte class", {{"[\xfe-\xff]x"}}, "\xfex", {0}},
  };
  return cases;
}

TEST(MultiGlobTest, Matches) {
  for (const SetCase& c : set_cases()) {
    SCOPED_TRACE(std::string(c.name) + ": path \"" + c.path + "\"");
    const std::string& path = c.path;
    const MultiGlob set = make_set(c.globs);
    EXPECT_EQ(set.len(), c.globs.size());
    const PathCandidate candidate = PathCandidate::new_(path);
    const std::vector<std::size_t> got = set.matches(candidate);
    // The matcher list is printed on failure, showing which matchers the row's globs were sent to.
    EXPECT_EQ(show(got), show(c.want)) << set.debug();
    // The yes/no search stops at its first hit instead of collecting indices, so its agreement
    // with the full list is checked separately.
    EXPECT_EQ(set.is_match_candidate(candidate), !c.want.empty());
    // Matching into a list clears it first.
    std::vector<std::size_t> into = {99, 98};
    set.matches_into(candidate, into);
    EXPECT_EQ(show(into), show(c.want));
  }
}

// Lengths 1 and 65 both set mask bit 1. The path "a" therefore passes the length check and must be
// turned away by the lookup, while both keys must still be found.
TEST(MultiGlobTest, LongWholeLiteralSharesAMaskBit) {
  const std::string long_path(65, 'a');
  const MultiGlob set = make_set({{"b"}, {long_path.c_str()}});
  EXPECT_EQ(show(set.matches(PathCandidate::new_(long_path))), "[1]");
  EXPECT_FALSE(set.is_match_candidate(PathCandidate::new_("a")));
  EXPECT_TRUE(set.is_match_candidate(PathCandidate::new_("b")));
}

// The globs are added in exactly the reverse of the expected search order, so the output cannot
// pass by following the adding order. "*.tar.gz" appears twice: with option s its '*' may not
// cross '/', so a suffix hit is not enough and a regex has to decide.
TEST(MultiGlobTest, MatchersAreMadeInTheirOrder) {
  const MultiGlob set = make_set({{"a?c"},
                                  {"**/x?", "s"},
                                  {"*.tar.gz", "s"},
                                  {"src/**"},
                                  {"*.tar.gz"},
                                  {"lit"},
                                  {"**/name"},
                                  {"*.rs"}});
  EXPECT_EQ(set.debug(),
            "extension map: 1 keys\n"
            "file-name map: 1 keys\n"
            "whole-literal map: 1 keys\n"
            "suffix automaton: 1 texts\n"
            "prefix automaton: 1 texts\n"
            "required-extension map: 1 regexes\n"
            "file-name regex set: 1 patterns\n"
            "full regex set: 1 patterns\n");
}

TEST(MultiGlobTest, CopiesShareTheirMatchers) {
  const MultiGlob set = make_set({{"a?c"}, {"**/x*.y", "s"}});
  const MultiGlob copy = set;
  EXPECT_EQ(show(copy.matches(PathCandidate::new_("abc"))), "[0]");
  EXPECT_EQ(show(copy.matches(PathCandidate::new_("d/xz.y"))), "[1]");
  // The original is searched after its copy, showing that the copy's searches leave the shared
  // matchers usable.
  EXPECT_EQ(show(set.matches(PathCandidate::new_("d/xz.y"))), "[1]");
}

// nested(2, "a") gives "{{a}}".
std::string nested(std::size_t depth, const char* inner) {
  return std::string(depth, '{') + inner + std::string(depth, '}');
}

TEST(MultiGlobTest, RegexFailuresAreErrorValues) {
  // The glob nests within its own limit, but its regex is past the regex
  // nest limit.
  const std::string deep = nested(kMaxAlternationDepth, "a");
  MultiGlobBuilder full;
  // This glob takes pattern number 0 in the full regex set, so the error below has to name pattern
  // 1.
  full.add(make_glob({"ok?"}));
  full.add(make_glob({deep.c_str()}));
  auto refused = full.build();
  ASSERT_FALSE(refused.ok());
  // A regex set is compiled from several globs at once, so its error carries no glob text.
  EXPECT_EQ(refused.error().glob(), std::nullopt);
  EXPECT_EQ(refused.error().kind().tag, GlobErrorTag::Regex);
  EXPECT_EQ(refused.error().display(), "error parsing pattern 1");

  // A required-extension regex names its regex text; it is compiled before
  // the regex sets, so its error is the one reported.
  const std::string deep_rs = deep + ".rs";
  MultiGlobBuilder both;
  // The glob that fails in a regex set is added first, so the error reported below follows the
  // compile order and not the adding order.
  both.add(make_glob({deep.c_str()}));
  both.add(make_glob({deep_rs.c_str()}));
  // Checks the premise of this half: were this glob classified otherwise, its regex might not be
  // compiled on its own before the sets.
  ASSERT_EQ(make_glob({deep_rs.c_str()}).classify().debug(), "RequiredExtension(\".rs\")");
  auto first = both.build();
  ASSERT_FALSE(first.ok());
  const std::string regex_text = make_glob({deep_rs.c_str()}).regex();
  EXPECT_EQ(first.error().glob(), std::optional<std::string>(regex_text));
  // The number is 0 because a required-extension regex is compiled alone, and the quoted text is
  // the translated regex, not the glob as written.
  EXPECT_EQ(first.error().display(), "error parsing glob '" + regex_text + "': error parsing pattern 0");
}

// Every class range that parses compiles: ASCII, two-, three- and four-byte
// characters and raw bytes as range ends, in every pairing. A range is
// refused exactly when its end's bytes sort below its start's.
TEST(MultiGlobTest, EveryParsedClassRangeCompiles) {
  // The raw bytes are incomplete or invalid UTF-8 on their own. The '-' placed between two ends
  // keeps them apart; "\xc3" directly followed by "\xa9" would decode as one character.
  const std::vector<std::string> ends = {"!",        "a",        "\x7f",     "\u00e9",     "\u07ff",
                                         "\u0800",   "\ue000",   "\uffff",   "\U00010000", "\U0010ffff",
                                         "\x80",     "\xa9",     "\xbf",     "\xc3",       "\xe0",
                                         "\xf0",     "\xf5",     "\xff"};
  for (const std::string& start : ends) {
    for (const std::string& end : ends) {
      const std::string glob = "[" + start + "-" + end + "]";
      SCOPED_TRACE("glob \"" + glob + "\"");
      auto built = GlobPatternBuilder(glob).build();
      EXPECT_EQ(built.ok(), start <= end);
      if (!built.ok()) {
        EXPECT_EQ(built.error().kind().tag, GlobErrorTag::InvalidRange);
        continue;
      }
      auto regex = compile_glob_regex(built.value().regex());
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a compiled regex.
      EXPECT_TRUE(regex.ok()) << "regex " << built.value().regex() << ": " << regex.error().display();
    }
  }
}

TEST(MultiGlobTest, OversizedRegexSetIsAnErrorValue) {
  // 150,000 classes of two byte ranges each: the NFA is past 10 MiB.
  std::string big;
  // Leaving out 'a' (0x61) splits the bytes into 0x00-0x60 and 0x62-0xff. The glob itself still
  // parses; the limit is met only when the set is built.
  for (int i = 0; i < 150000; ++i) big += "[!a]";
  MultiGlobBuilder builder;
  builder.add(make_glob({big.c_str()}));
  auto refused = builder.build();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(), "error building NFA");
}

}  // namespace
}  // namespace zk::glob
