// Tests of the Thompson compiler: the dump example through the default
// settings, anchoring and reverse starts, every repetition form, capture
// selection, alternation routing, the size limit, deep nesting under an
// explicit stack, and the language of compiled patterns against a walk.

#include "regex/nfa/compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "regex/nfa/test_support.h"

namespace zk::regex::nfa::thompson {
namespace {

using syntax::hir::Hir;
using testing::hir_of;

using testing::compile;

// Parses `pattern` and compiles it as the sole pattern, so its ID is 0. With the default `Config`
// the result is a forward, UTF-8 NFA that keeps its capture states.
NFA compile_pattern(std::string_view pattern, const Config& config = Config()) {
  std::vector<Hir> hirs;
  hirs.push_back(hir_of(pattern));
  return compile(hirs, config);
}

// The state lines of a dump, without the frame and the class line.
std::string states_of(const NFA& nfa) {
  // A dump opens with a frame line and separates its sections with blank lines. For
  // "thompson::NFA(\n" the first newline is at index 14, so the states begin at 15.
  std::string dump = nfa.debug();
  const std::size_t begin = dump.find('\n') + 1;
  const std::size_t end = dump.find("\n\n");
  // `end` is the first newline of the blank-line pair, and the + 1 keeps it, so the last state
  // line ends in a newline just as the expected strings do. Anything after the first blank line is
  // cut, the START lines of a multi-pattern dump included.
  return dump.substr(begin, end - begin + 1);
}

// Leaves capture states out, which keeps the expected state numbers down to the states that do the
// matching. Reverse compilations need this setting, because the other two selections are refused
// there.
Config no_captures() { return Config().set_which_captures(CaptureSelection::None); }

TEST(CompilerTest, DumpOfTheSinglePatternExample) {
  // In a dump '>' marks the unanchored start and '^' the anchored one. State 0 lists 2 before 1,
  // so trying the pattern is preferred over skipping a byte through state 1 and looping back. That
  // order is what makes the prefix lazy.
  const std::string expected =
      "thompson::NFA(\n"
      ">000000: binary-union(2, 1)\n"
      " 000001: \\x00-\\xFF => 0\n"
      "^000002: capture(pid=0, group=0, slot=0) => 3\n"
      " 000003: a => 4\n"
      " 000004: capture(pid=0, group=0, slot=1) => 5\n"
      " 000005: MATCH(0)\n"
      "\n"
      "transition equivalence classes: ByteClasses(0 => [\\x00-`], 1 => [a], 2 => [b-\\xFF], 3 => [EOI])\n"
      ")\n";
  const NFA nfa = compile_pattern("a");
  EXPECT_EQ(nfa.debug(), expected);
  EXPECT_TRUE(nfa.is_utf8());
  EXPECT_FALSE(nfa.is_reverse());
  EXPECT_EQ(nfa.look_matcher().line_terminator(), '\n');
}

TEST(CompilerTest, RepetitionForms) {
  struct Case {
    const char* pattern;
    const char* states;
    // States 0 and 1 are the unanchored prefix, so a pattern whose entry is its first state starts
    // at 2. Forms whose body can match empty add their entry union after the body and give 5 here.
    int start = 2;  // the pattern's start, the prefix union's first alternate
  };
  // The loop's union sits before the body for `a*`, which may run zero times, and after it for
  // `a+`, which must run once. `a{3,}` is two plain copies followed by the `a+` form: states 2 and
  // 3, then 4 looping through the union at 5. `a{0}` leaves no state of its own, so the start is
  // the match state.
  const std::vector<Case> cases = {
      {"a?", "^000002: binary-union(3, 4)\n 000003: a => 4\n 000004: MATCH(0)\n"},
      {"a??", "^000002: binary-union(4, 3)\n 000003: a => 4\n 000004: MATCH(0)\n"},
      {"a*", "^000002: binary-union(3, 4)\n 000003: a => 2\n 000004: MATCH(0)\n"},
      {"a*?", "^000002: binary-union(4, 3)\n 000003: a => 2\n 000004: MATCH(0)\n"},
      {"a+", "^000002: a => 3\n 000003: binary-union(2, 4)\n 000004: MATCH(0)\n"},
      {"a+?", "^000002: a => 3\n 000003: binary-union(4, 2)\n 000004: MATCH(0)\n"},
      {"a{3,}", "^000002: a => 3\n 000003: a => 4\n 000004: a => 5\n 000005: binary-union(4, 6)\n 000006: MATCH(0)\n"},
      {"a{3}", "^000002: a => 3\n 000003: a => 4\n 000004: a => 5\n 000005: MATCH(0)\n"},
      {"a{0}", "^000002: MATCH(0)\n"},
      {"(?:ab)*", "^000002: binary-union(3, 5)\n 000003: a => 4\n 000004: b => 2\n 000005: MATCH(0)\n"},
      // The sub-expression can match empty: (x+)? with x = a*.
      {"(?:a*)*",
       " 000002: binary-union(3, 4)\n 000003: a => 2\n 000004: binary-union(2, 6)\n^000005: binary-union(2, 6)\n"
       " 000006: MATCH(0)\n",
       5},
      {"(?:|a)*",
       " 000002: a => 4\n 000003: binary-union(4, 2)\n 000004: binary-union(3, 6)\n^000005: binary-union(3, 6)\n"
       " 000006: MATCH(0)\n",
       5},
      // Two required copies, then three optional ones, each behind a union
      // whose other alternate is the shared end.
      {"a{2,5}",
       "^000002: a => 3\n 000003: a => 4\n 000004: binary-union(5, 10)\n 000005: a => 6\n"
       " 000006: binary-union(7, 10)\n 000007: a => 8\n 000008: binary-union(9, 10)\n 000009: a => 10\n"
       " 000010: MATCH(0)\n"},
      {"a{0,2}?",
       "^000002: binary-union(6, 3)\n 000003: a => 4\n 000004: binary-union(6, 5)\n 000005: a => 6\n"
       " 000006: MATCH(0)\n"},
  };
  for (const Case& c : cases) {
    // The two prefix states differ between cases just in the pattern start that the union names,
    // so they are built here and the table holds the rest.
    const std::string prefix =
        ">000000: binary-union(" + std::to_string(c.start) + ", 1)\n 000001: \\x00-\\xFF => 0\n";
    EXPECT_EQ(states_of(compile_pattern(c.pattern, no_captures())), prefix + c.states) << "pattern " << c.pattern;
  }
}

TEST(CompilerTest, AnchoredPatternsHaveNoUnanchoredPrefix) {
  // With the one pattern anchored no prefix is compiled, so numbering begins at 0 and both starts
  // are the same state, which the dump marks with '^'.
  const NFA nfa = compile_pattern("^a", no_captures());
  EXPECT_EQ(states_of(nfa), "^000000: Start => 1\n 000001: a => 2\n 000002: MATCH(0)\n");
  EXPECT_TRUE(nfa.is_always_start_anchored());
  EXPECT_EQ(nfa.look_set_prefix_any(), syntax::hir::LookSet::singleton(syntax::hir::Look::Start));

  // Reverse: a pattern ending in End is anchored; its End reads as Start.
  const NFA rev = compile_pattern("a$", no_captures().set_reverse(true));
  EXPECT_EQ(states_of(rev), "^000000: Start => 1\n 000001: a => 2\n 000002: MATCH(0)\n");
  EXPECT_TRUE(rev.is_reverse());
  // A pattern starting with Start is not anchored in reverse.
  EXPECT_FALSE(compile_pattern("^a", no_captures().set_reverse(true)).is_always_start_anchored());
}

TEST(CompilerTest, TwoPatterns) {
  std::vector<Hir> both_anchored;
  both_anchored.push_back(hir_of("^a"));
  both_anchored.push_back(hir_of("^b"));
  const NFA anchored = compile(both_anchored, no_captures());
  EXPECT_TRUE(anchored.is_always_start_anchored());
  // Each pattern takes three states, 0 to 2 and 3 to 5, and the union over their starts is added
  // last as state 6. It lists pattern 0 first, which gives the lower ID preference. The START
  // lines hold each pattern's own start, for searches limited to one pattern.
  const std::string expected =
      "thompson::NFA(\n"
      " 000000: Start => 1\n"
      " 000001: a => 2\n"
      " 000002: MATCH(0)\n"
      " 000003: Start => 4\n"
      " 000004: b => 5\n"
      " 000005: MATCH(1)\n"
      "^000006: binary-union(0, 3)\n"
      "\n"
      "START(000000): 0\n"
      "START(000001): 3\n"
      "\n"
      "transition equivalence classes: ByteClasses(0 => [\\x00-`], 1 => [a], 2 => [b], 3 => [c-\\xFF], 4 => [EOI])\n"
      ")\n";
  EXPECT_EQ(anchored.debug(), expected);

  // One of two anchored: the prefix is compiled.
  std::vector<Hir> one_anchored;
  one_anchored.push_back(hir_of("^a"));
  one_anchored.push_back(hir_of("b"));
  const NFA mixed = compile(one_anchored);
  EXPECT_FALSE(mixed.is_always_start_anchored());
  EXPECT_EQ(mixed.pattern_len(), 2u);
  EXPECT_EQ(mixed.group_info().pattern_len(), 2u);
  // Captures are on here. The prefix takes states 0 and 1 and pattern 0 takes 2 to 6 (capture,
  // Start, a, capture, match), so pattern 1 opens at 7 and goes to 8. Its first slot is 2 because
  // group 0 of pattern 0 owns slots 0 and 1.
  EXPECT_EQ(mixed.state(mixed.pattern_start(PatternID::new_unchecked(1))).debug(),
            "capture(pid=1, group=0, slot=2) => 8");
}

TEST(CompilerTest, NoPatterns) {
  // An empty list still yields a valid NFA: a single Fail state serves as both starts, so searches
  // need no special case for a missing start.
  const NFA nfa = compile({});
  EXPECT_EQ(nfa.pattern_len(), 0u);
  EXPECT_EQ(nfa.anchored_start(), nfa.unanchored_start());
  EXPECT_EQ(nfa.state(nfa.anchored_start()).kind(), StateKind::Fail);
  EXPECT_EQ(nfa.states_len(), 1u);
}

TEST(CompilerTest, ReverseLiteralsAndMirroredAssertions) {
  const Config reverse = no_captures().set_reverse(true);
  // The literal comes out as c, b, a and the leading assertion moves to the end as End. The
  // pattern is therefore not anchored in reverse and gets the prefix.
  EXPECT_EQ(states_of(compile_pattern("^abc", reverse)),
            ">000000: binary-union(2, 1)\n 000001: \\x00-\\xFF => 0\n^000002: c => 3\n 000003: b => 4\n"
            " 000004: a => 5\n 000005: End => 6\n 000006: MATCH(0)\n");
  using syntax::hir::Look;
  // Pairs each assertion with what a reverse NFA must hold for it. Start and end kinds swap, half
  // boundaries included, while the four plain word boundaries and their negations look the same
  // from both sides and stay as they are.
  const std::vector<std::pair<Look, Look>> mirrored = {
      {Look::Start, Look::End},
      {Look::End, Look::Start},
      {Look::StartLF, Look::EndLF},
      {Look::EndLF, Look::StartLF},
      {Look::StartCRLF, Look::EndCRLF},
      {Look::EndCRLF, Look::StartCRLF},
      {Look::WordAscii, Look::WordAscii},
      {Look::WordAsciiNegate, Look::WordAsciiNegate},
      {Look::WordUnicode, Look::WordUnicode},
      {Look::WordUnicodeNegate, Look::WordUnicodeNegate},
      {Look::WordStartAscii, Look::WordEndAscii},
      {Look::WordEndAscii, Look::WordStartAscii},
      {Look::WordStartUnicode, Look::WordEndUnicode},
      {Look::WordEndUnicode, Look::WordStartUnicode},
      {Look::WordStartHalfAscii, Look::WordEndHalfAscii},
      {Look::WordEndHalfAscii, Look::WordStartHalfAscii},
      {Look::WordStartHalfUnicode, Look::WordEndHalfUnicode},
      {Look::WordEndHalfUnicode, Look::WordStartHalfUnicode},
  };
  for (auto [look, expected] : mirrored) {
    std::vector<Hir> hirs;
    hirs.push_back(Hir::look(look));
    const NFA nfa = compile(hirs, reverse);
    EXPECT_EQ(nfa.look_set_any(), syntax::hir::LookSet::singleton(expected)) << syntax::hir::look_name(look);
    // An assertion consumes no input, so a pattern made of one alone can match the empty string.
    EXPECT_TRUE(nfa.has_empty());
  }
}

TEST(CompilerTest, ClassesWithoutUtf8Automata) {
  // A byte class with no ranges never matches: a Fail state.
  std::vector<Hir> never;
  never.push_back(Hir::class_(syntax::hir::ClassBytes()));
  // The match state is still added after the Fail state, but nothing leads to it, as Fail has no
  // way out.
  EXPECT_EQ(states_of(compile(never, no_captures())),
            ">000000: binary-union(2, 1)\n 000001: \\x00-\\xFF => 0\n^000002: FAIL\n 000003: MATCH(0)\n");
  // An ASCII Unicode class compiles as the byte class of its ranges.
  std::vector<Hir> unicode;
  unicode.push_back(Hir::class_(syntax::hir::ClassUnicode({{'a', 'c'}, {'x', 'z'}})));
  std::vector<Hir> bytes;
  bytes.push_back(Hir::class_(syntax::hir::ClassBytes({{'a', 'c'}, {'x', 'z'}})));
  const std::string from_unicode = compile(unicode, no_captures()).debug();
  // Whole dumps are compared, so the byte classes have to agree as well as the states.
  EXPECT_EQ(from_unicode, compile(bytes, no_captures()).debug());
  EXPECT_NE(from_unicode.find("^000002: sparse(a-c => 3, x-z => 3)\n"), std::string::npos) << from_unicode;
}

TEST(CompilerTest, CaptureSelection) {
  auto count_captures = [](const NFA& nfa) {
    std::size_t n = 0;
    for (const State& s : nfa.states()) n += s.kind() == StateKind::Capture;
    return n;
  };
  const NFA all = compile_pattern("(a)(?P<x>b)");
  // Three groups, the implicit one included, with an opening and a closing state each make 6.
  EXPECT_EQ(count_captures(all), 6u);
  EXPECT_EQ(all.group_info().group_len(PatternID::zero()), 3u);
  EXPECT_EQ(all.group_info().to_index(PatternID::zero(), "x"), std::optional<std::size_t>(2));
  const NFA implicit = compile_pattern("(a)(b)", Config().set_which_captures(CaptureSelection::Implicit));
  EXPECT_EQ(count_captures(implicit), 2u);
  EXPECT_EQ(implicit.group_info().group_len(PatternID::zero()), 1u);
  const NFA none = compile_pattern("(a)(b)", no_captures());
  EXPECT_EQ(count_captures(none), 0u);
  EXPECT_FALSE(none.has_capture());
  // Without capture states the group layout stays empty, so it reports zero patterns although the
  // NFA has one.
  EXPECT_EQ(none.group_info().pattern_len(), 0u);
  EXPECT_STREQ(capture_selection_name(CaptureSelection::All), "All");
  EXPECT_STREQ(capture_selection_name(CaptureSelection::Implicit), "Implicit");
  EXPECT_STREQ(capture_selection_name(CaptureSelection::None), "None");

  // A group compiled twice by a counted repetition keeps one layout entry.
  const NFA repeated = compile_pattern("(a){3}");
  // The group is compiled three times with two states per copy, and group 0 adds two more: 3 * 2 +
  // 2 = 8. The layout still counts just groups 0 and 1.
  EXPECT_EQ(count_captures(repeated), 8u);
  EXPECT_EQ(repeated.group_info().group_len(PatternID::zero()), 2u);
}

TEST(CompilerTest, ReverseWithCapturesIsRefused) {
  Compiler compiler;
  compiler.configure(Config().set_reverse(true));
  std::vector<Hir> hirs;
  hirs.push_back(hir_of("a"));
  BuildResult<NFA> built = compiler.build_from_hirs(hirs);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().debug(), "BuildError { kind: UnsupportedCaptures }");
  // `configure` merges, so reverse stays set from the first call and this changes the capture
  // selection alone. Even the implicit group is refused in reverse.
  compiler.configure(Config().set_which_captures(CaptureSelection::Implicit));
  EXPECT_FALSE(compiler.build_from_hirs(hirs).ok());
  // The same compiler succeeds once captures are off, which also shows that an earlier failed
  // build leaves it usable.
  compiler.configure(no_captures());
  EXPECT_TRUE(compiler.build_from_hirs(hirs).ok());
}

TEST(CompilerTest, AlternationsOfLiteralsGoToTheTrie) {
  // Both items Literal: one Sparse state at the root for f and b.
  const std::string trie = states_of(compile_pattern("foo|bar", no_captures()));
  EXPECT_NE(trie.find("sparse(b => "), std::string::npos) << trie;
  // One item is a class: one Union over both branches, in order.
  const std::string mixed = states_of(compile_pattern("foo|[a-c]x", no_captures()));
  EXPECT_EQ(mixed.find("sparse("), std::string::npos) << mixed;
  // `foo` takes states 2 to 4 and the class branch starts at 5. The union keeps the written order,
  // so `foo` is preferred. A class of one range needs no Sparse state.
  EXPECT_NE(mixed.find("binary-union(2, 5)"), std::string::npos) << mixed;
}

TEST(CompilerTest, SizeLimit) {
  Compiler compiler;
  std::vector<Hir> hirs;
  hirs.push_back(hir_of("a"));
  compiler.configure(Config().set_nfa_size_limit(31));
  BuildResult<NFA> tiny = compiler.build_from_hirs(hirs);
  ASSERT_FALSE(tiny.ok());
  EXPECT_EQ(tiny.error().debug(), "BuildError { kind: ExceededSizeLimit { limit: 31 } }");

  // The nested counts ask for 100 * 100 = 10,000 copies of a large Unicode class, so the build has
  // to stop at the 10 MiB limit instead of running to the end.
  hirs[0] = hir_of("(?:\\w{100}){100}");
  compiler.configure(Config().set_nfa_size_limit(10 << 20));
  BuildResult<NFA> big = compiler.build_from_hirs(hirs);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().size_limit(), std::optional<std::uint64_t>(10 << 20));

  // Setting the limit to none removes it.
  hirs[0] = hir_of("\\w{100}");
  // Passing `nullopt` sets the option to "no limit". Leaving it out of the `Config` would instead
  // keep the 10 MiB merged in before.
  compiler.configure(Config().set_nfa_size_limit(std::nullopt));
  EXPECT_TRUE(compiler.build_from_hirs(hirs).ok());
}

TEST(CompilerTest, ManyEmptyGroupsBuildInLinearTime) {
  // 50,000 empty groups in a row: with no capture states each is a goto,
  // so the chain of gotos is 50,000 long.
  std::vector<Hir> groups;
  // Group indices start at 1 because index 0 belongs to the pattern's implicit group.
  for (std::uint32_t i = 1; i <= 50000; ++i) {
    groups.push_back(Hir::capture(syntax::hir::Capture(i, std::nullopt, Hir::empty())));
  }
  std::vector<Hir> hirs;
  hirs.push_back(Hir::concat(std::move(groups)));
  // The gotos must all vanish, leaving the prefix pointing straight at the match state. Nothing
  // here measures time: following the rest of the chain anew from each goto would take about 1.25
  // billion steps and show up as a very slow run.
  const NFA none = compile(hirs, no_captures());
  EXPECT_EQ(states_of(none), ">000000: binary-union(2, 1)\n 000001: \\x00-\\xFF => 0\n^000002: MATCH(0)\n");
  const NFA all = compile(hirs);
  // Two prefix states and one match state make the 3. The 50,000 groups and the implicit one add
  // two capture states each.
  EXPECT_EQ(all.states_len(), 3 + 2 * 50001u);
  EXPECT_EQ(all.group_info().group_len(PatternID::zero()), 50001u);
}

TEST(CompilerTest, DeepNestingUsesNoCallStack) {
  // 100,000 nested groups and repetitions: the walk keeps its frames on the
  // heap (this test also runs under a small stack).
  Hir hir = hir_of("a");
  // Each round wraps the tree in a group and an optional repetition, two levels at a time. Every
  // repetition allows zero or one round, so however deep the nesting, the language stays the empty
  // string and "a".
  for (int i = 0; i < 50000; ++i) {
    hir = Hir::capture(syntax::hir::Capture(1, std::nullopt, std::move(hir)));
    hir = Hir::repetition(syntax::hir::Repetition(0, 1, i % 2 == 0, std::move(hir)));
  }
  std::vector<Hir> hirs;
  hirs.push_back(std::move(hir));
  const NFA nfa = compile(hirs, no_captures());
  EXPECT_EQ(nfa.pattern_len(), 1u);
  EXPECT_TRUE(nfa.has_empty());
  EXPECT_TRUE(testing::accepts(nfa, nfa.anchored_start(), testing::bytes_of("a")));
  EXPECT_FALSE(testing::accepts(nfa, nfa.anchored_start(), testing::bytes_of("aa")));
}

TEST(CompilerTest, ConfigDefaultsAndOverwrite) {
  const Config unset;
  EXPECT_EQ(unset.get_nfa_size_limit(), std::nullopt);
  EXPECT_EQ(unset.get_look_matcher().line_terminator(), '\n');
  EXPECT_TRUE(unset.get_utf8());
  EXPECT_FALSE(unset.get_reverse());
  EXPECT_FALSE(unset.get_shrink());
  EXPECT_EQ(unset.get_which_captures(), CaptureSelection::All);

  util::LookMatcher nul;
  nul.set_line_terminator(0);
  const Config first = Config().set_nfa_size_limit(100).set_utf8(false).set_shrink(true).set_look_matcher(nul);
  // The limit has two levels of optional: this sets the outer one and leaves the inner one empty.
  // The merge therefore replaces 100 with "no limit", while options unset here, such as UTF-8 and
  // shrink, keep the values from `first`.
  const Config second = Config().set_nfa_size_limit(std::nullopt).set_reverse(true);
  const Config merged = first.overwrite(second);
  EXPECT_EQ(merged.get_nfa_size_limit(), std::nullopt);
  EXPECT_FALSE(merged.get_utf8());
  EXPECT_TRUE(merged.get_reverse());
  EXPECT_TRUE(merged.get_shrink());
  EXPECT_EQ(merged.get_look_matcher().line_terminator(), 0);
  EXPECT_EQ(first.overwrite(Config()).get_nfa_size_limit(), std::optional<std::uint64_t>(100));

  // The compiler passes the settings on.
  const NFA nfa = compile_pattern("(?m)^a", Config(merged).set_reverse(false).set_which_captures(CaptureSelection::None));
  EXPECT_FALSE(nfa.is_utf8());
  EXPECT_EQ(nfa.look_matcher().line_terminator(), 0);
  EXPECT_EQ(nfa.byte_classes().get(0), nfa.byte_classes().get(0));
  // A multi-line `^` depends on the line terminator, here byte 0, so that byte has to be in a
  // different class from its neighbour.
  EXPECT_NE(nfa.byte_classes().get(0), nfa.byte_classes().get(1));
}

// Checks what the patterns accept instead of how their states are laid out. The anchored start
// matters: through the unanchored prefix `a{2,4}` would also accept "aaaaa", by skipping the first
// letter.
TEST(CompilerTest, LanguageOfSmallPatterns) {
  // Whole-string acceptance from the anchored start against the expected
  // answer, forward and (on the reversed string) reverse.
  struct Case {
    const char* pattern;
    std::vector<std::pair<const char*, bool>> strings;
  };
  // The strings sit at the edges of each pattern: one below and one above the counts, zero rounds
  // of a loop, and alternates that are prefixes of one another. For "xfoobary" the preferred `foo`
  // leads nowhere, and the later `foobar` must still be reachable.
  const std::vector<Case> cases = {
      {"a{2,4}", {{"a", false}, {"aa", true}, {"aaaa", true}, {"aaaaa", false}}},
      {"(?:ab|c)*d", {{"d", true}, {"abcd", true}, {"abd", true}, {"acbd", false}}},
      {"x(?:foo|foobar|fo)y", {{"xfooy", true}, {"xfoobary", true}, {"xfoy", true}, {"xfy", false}}},
      {"[a-c]+?z", {{"z", false}, {"abcz", true}}},
      {"(?:a?){3}b", {{"b", true}, {"aaab", true}, {"aaaab", false}}},
  };
  for (const Case& c : cases) {
    const NFA fwd = compile_pattern(c.pattern, no_captures());
    const NFA rev = compile_pattern(c.pattern, no_captures().set_reverse(true));
    for (auto [text, expected] : c.strings) {
      std::vector<std::uint8_t> bytes = testing::bytes_of(text);
      EXPECT_EQ(testing::accepts(fwd, fwd.anchored_start(), bytes), expected) << c.pattern << " on " << text;
      // Reverses in place, so the forward check has to come first. The reverse NFA then reads
      // "abcd" as "dcba" and must give the same answer.
      std::reverse(bytes.begin(), bytes.end());
      EXPECT_EQ(testing::accepts(rev, rev.anchored_start(), bytes), expected) << c.pattern << " reversed, on " << text;
    }
  }
}

}  // namespace
}  // namespace zk::regex::nfa::thompson
