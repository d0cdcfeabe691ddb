// The intermediate representation: simplifying constructors, properties,
// equality, class merging, debug forms, deep copies, and trees deep enough
// that any recursion would overflow the stack.
#include "regex/syntax/hir/hir.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "regex/syntax/hir/test_backtracker.h"
#include "regex/syntax/hir/test_builders.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::hir {
namespace {

using namespace builders;

// Each case builds a tree and compares its debug text, which spells out node kinds, order and
// bounds, so a changed simplification shows as changed text. Simplifications can feed one another.
// In "common leading literal factored" the shared "ab" moves in front, the digit and word classes
// left over form an alternation, and that alternation merges into one class because the digits
// already lie in the word class.
TEST(HirTest, ConstructorsSimplify) {
  struct Case {
    const char* name;
    std::function<Hir()> build;
    const char* expected;
  };
  // Two kinds of escape appear in the expected texts. A doubled backslash such as \\xFF is four
  // printed characters, the form the debug text gives to a byte, while \xC3\xA9 with a single
  // backslash is the raw UTF-8 of a character that a class prints as itself. Literals print
  // non-ASCII bytes in the first form, even when they are valid UTF-8.
  const std::vector<Case> cases = {
      {"empty literal", [] { return lit(""); }, "Empty"},
      {"empty concat", [] { return Hir::concat({}); }, "Empty"},
      {"empty alternation", [] { return Hir::alternation({}); }, "Class({})"},
      {"empty class", [] { return uclass({}); }, "Class({})"},
      {"one-character class", [] { return uclass({{0xE9, 0xE9}}); }, "Literal(\"\\xC3\\xA9\")"},
      {"one-byte class", [] { return bclass({{0xFF, 0xFF}}); }, "Literal(\"\\xFF\")"},
      {"literals merge", [] { return cat(lit("a"), lit("bc"), uclass({{'x', 'z'}})); },
       "Concat([Literal(\"abc\"), Class({'x'..='z'})])"},
      {"nested concat flattens", [] { return cat(lit("a"), cat(uclass({{'x', 'z'}}), lit("b")), lit("c")); },
       "Concat([Literal(\"a\"), Class({'x'..='z'}), Literal(\"bc\")])"},
      {"empty children dropped", [] { return cat(Hir::empty(), lit("a"), Hir::empty()); }, "Literal(\"a\")"},
      {"characters become a class", [] { return alt(lit("a"), lit("b"), lit("c")); }, "Class({'a'..='c'})"},
      {"same character twice", [] { return alt(lit("a"), lit("a")); }, "Literal(\"a\")"},
      {"invalid bytes become a byte class", [] { return alt(byte(0xFF), byte(0xFE)); }, "Class({'\\xFE'..='\\xFF'})"},
      {"two-byte characters", [] { return alt(lit("\xC3\xA9"), lit("e")); }, "Class({'e'..='e', '\xC3\xA9'..='\xC3\xA9'})"},
      {"ASCII byte class joins Unicode", [] { return alt(uclass({{'a', 'c'}}), bclass({{'x', 'z'}})); },
       "Class({'a'..='c', 'x'..='z'})"},
      {"ASCII Unicode class joins bytes", [] { return alt(uclass({{'a', 'c'}}), bclass({{0xFF, 0xFF}, {'0', '0'}})); },
       "Class({'0'..='0', 'a'..='c', '\\xFF'..='\\xFF'})"},
      // A one-byte class is built as a literal, so it takes part in no class
      // union: the alternation stays.
      {"one-byte class beside a class", [] { return alt(uclass({{'a', 'c'}}), bclass({{0xFF, 0xFF}})); },
       "Alternation([Class({'a'..='c'}), Literal(\"\\xFF\")])"},
      {"classes that cannot join", [] { return alt(uclass({{0xE0, 0xE9}}), bclass({{0xFF, 0xFF}, {'0', '0'}})); },
       "Alternation([Class({'\xC3\xA0'..='\xC3\xA9'}), Class({'0'..='0', '\\xFF'..='\\xFF'})])"},
      {"nested alternation flattens", [] { return alt(lit("ab"), alt(lit("cd"), lit("ef"))); },
       "Alternation([Literal(\"ab\"), Literal(\"cd\"), Literal(\"ef\")])"},
      {"common leading literal factored", [] { return alt(cat(lit("ab"), digit()), cat(lit("ab"), word())); },
       "Concat([Literal(\"ab\"), Class({'0'..='9', 'A'..='Z', '_'..='_', 'a'..='z'})])"},
      {"not all concatenations", [] { return alt(cat(word(), digit()), word()); },
       "Alternation([Concat([Class({'0'..='9', 'A'..='Z', '_'..='_', 'a'..='z'}), Class({'0'..='9'})]), "
       "Class({'0'..='9', 'A'..='Z', '_'..='_', 'a'..='z'})])"},
      {"leading repetition not factored", [] { return alt(cat(rep(lit("a"), 0, {}), lit("a")), cat(rep(lit("a"), 0, {}), lit("b"))); },
       "Alternation([Concat([Repetition(Repetition { min: 0, max: None, greedy: true, sub: Literal(\"a\") }), "
       "Literal(\"a\")]), Concat([Repetition(Repetition { min: 0, max: None, greedy: true, sub: Literal(\"a\") }), "
       "Literal(\"b\")])])"},
      {"factoring stops at a repetition",
       [] { return alt(cat(Hir::look(Look::StartLF), digit(), rep(lit("x"), 1, {}), lit("y")),
                       cat(Hir::look(Look::StartLF), digit(), rep(lit("x"), 1, {}), lit("z"))); },
       "Concat([Look(StartLF), Class({'0'..='9'}), Alternation([Concat([Repetition(Repetition { min: 1, max: None, "
       "greedy: true, sub: Literal(\"x\") }), Literal(\"y\")]), Concat([Repetition(Repetition { min: 1, max: None, "
       "greedy: true, sub: Literal(\"x\") }), Literal(\"z\")])])])"},
      {"factoring repeats on the remainders",
       [] { return alt(cat(digit(), alt(cat(word(), lit("x")), cat(word(), lit("y"))), word()),
                       cat(digit(), word(), lit("q"), word())); },
       "Concat([Class({'0'..='9'}), Class({'0'..='9', 'A'..='Z', '_'..='_', 'a'..='z'}), Alternation([Concat(["
       "Class({'x'..='y'}), Class({'0'..='9', 'A'..='Z', '_'..='_', 'a'..='z'})]), Concat([Literal(\"q\"), "
       "Class({'0'..='9', 'A'..='Z', '_'..='_', 'a'..='z'})])])])"},
      {"identical alternatives", [] { return alt(cat(lit("a"), digit()), cat(lit("a"), digit())); },
       "Concat([Literal(\"a\"), Class({'0'..='9'}), Alternation([Empty, Empty])])"},
      {"empty repeated becomes once", [] { return rep(Hir::empty(), 2, 5); }, "Empty"},
      {"look repeated at most once", [] { return rep(Hir::look(Look::StartLF), 3, {}); }, "Look(StartLF)"},
      {"look optional", [] { return rep(Hir::look(Look::StartLF), 0, {}); },
       "Repetition(Repetition { min: 0, max: Some(1), greedy: true, sub: Look(StartLF) })"},
      {"a{0}", [] { return rep(lit("a"), 0, 0); }, "Empty"},
      {"a{1}", [] { return rep(lit("a"), 1, 1); }, "Literal(\"a\")"},
      {"a{0,0}?", [] { return rep(lit("a"), 0, 0, false); }, "Empty"},
      {"capture kept", [] { return Hir::capture(Capture(2, "x", lit("a"))); },
       "Capture(Capture { index: 2, name: Some(\"x\"), sub: Literal(\"a\") })"},
  };
  // All cases fail on this same statement, so the streamed name is what tells them apart.
  for (const Case& c : cases) EXPECT_EQ(debug(c.build()), c.expected) << c.name;
}

// Each case carries its own check, since a different few properties matter for each tree. An
// absent length has two readings: for the maximum it means no upper bound or no match at all, for
// the minimum it means that nothing can match.
TEST(HirTest, Properties) {
  using Len = std::optional<std::uint64_t>;
  // Three nested repetitions of this count over four bytes need about 4 * 2^96 bytes, far beyond
  // 64 bits, so both length computations must handle overflow.
  const std::uint32_t big = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* name;
    std::function<Hir()> build;
    std::function<void(const Properties&)> check;
  };
  const std::vector<Case> cases = {
      {"a{2,}", [] { return rep(lit("a"), 2, {}); },
       [](const Properties& p) {
         // Two copies of one byte give the minimum of 2; the open upper count leaves the maximum
         // absent.
         EXPECT_EQ(p.minimum_len(), Len(2));
         EXPECT_EQ(p.maximum_len(), Len());
       }},
      {"two-byte character {3}", [] { return rep(lit("\xC3\xA9"), 3, 3); },
       [](const Properties& p) {
         // Lengths count bytes and not characters: three copies of a two-byte character make 6.
         EXPECT_EQ(p.minimum_len(), Len(6));
         EXPECT_EQ(p.maximum_len(), Len(6));
         EXPECT_TRUE(p.is_utf8());
       }},
      {"overflowing nested counts", [&] { return rep(rep(rep(lit("aaaa"), big, big), big, big), big, big); },
       [](const Properties& p) {
         // The two bounds overflow differently. A minimum capped at the largest value is still a
         // true lower bound, but a capped maximum would be too small to be true, so it becomes
         // absent.
         EXPECT_EQ(p.minimum_len(), Len(std::numeric_limits<std::uint64_t>::max()));
         EXPECT_EQ(p.maximum_len(), Len());
       }},
      {"^a", [] { return cat(Hir::look(Look::StartLF), lit("a")); },
       [](const Properties& p) {
         // The assertion stands before the first consumed byte, so it is in the prefix set. Seen
         // from the end, "a" is consumed first, which keeps it out of the suffix set.
         EXPECT_EQ(p.look_set_prefix(), LookSet::singleton(Look::StartLF));
         EXPECT_EQ(p.look_set_suffix(), LookSet());
         EXPECT_EQ(p.look_set(), LookSet::singleton(Look::StartLF));
         EXPECT_FALSE(p.is_literal());
       }},
      {"(?:^)*a", [] { return cat(rep(Hir::look(Look::StartLF), 0, {}), lit("a")); },
       [](const Properties& p) {
         // The repetition may run zero times, so the assertion is not required at the start and
         // the plain prefix set is empty. The "any" set also takes assertions that only some paths
         // meet.
         EXPECT_EQ(p.look_set_prefix(), LookSet());
         EXPECT_EQ(p.look_set_prefix_any(), LookSet::singleton(Look::StartLF));
       }},
      {"a$ with lazy tail", [] { return cat(lit("a"), Hir::look(Look::EndLF), Hir::look(Look::End)); },
       [](const Properties& p) {
         // Assertions consume nothing, so collecting the suffix goes on past the last one and
         // takes in both, stopping at the literal.
         EXPECT_EQ(p.look_set_suffix(), LookSet::singleton(Look::EndLF).insert(Look::End));
         EXPECT_EQ(p.look_set_prefix(), LookSet());
       }},
      {"(a)|(b)", [] { return alt(cap(1, lit("a")), cap(2, lit("b"))); },
       [](const Properties& p) {
         // Whichever alternative matches, exactly one group is set, so the static count is 1,
         // while the plain count adds up both groups in the tree. Were one alternative without a
         // group, as in the next case, the static count would be absent.
         EXPECT_EQ(p.static_explicit_captures_len(), Len(1));
         EXPECT_EQ(p.explicit_captures_len(), 2u);
       }},
      {"(a)|b", [] { return alt(cap(1, lit("a")), lit("b")); },
       [](const Properties& p) { EXPECT_EQ(p.static_explicit_captures_len(), Len()); }},
      {"(a)?", [] { return rep(cap(1, lit("a")), 0, 1); },
       [](const Properties& p) { EXPECT_EQ(p.static_explicit_captures_len(), Len()); }},
      {"(a){0}", [] { return rep(cap(1, lit("a")), 0, 0); },
       [](const Properties& p) { EXPECT_EQ(p.static_explicit_captures_len(), Len(0)); }},
      {"(a)(b)", [] { return cat(cap(1, lit("a")), cap(2, lit("b"))); },
       [](const Properties& p) {
         // A concatenation runs all its children, so group counts and minimum lengths both add up:
         // 1 + 1 = 2.
         EXPECT_EQ(p.static_explicit_captures_len(), Len(2));
         EXPECT_EQ(p.minimum_len(), Len(2));
       }},
      {"never match", [] { return Hir::never_match(); },
       [](const Properties& p) {
         // No match exists, so there is no length to report, not even zero. UTF-8 validity holds
         // because there is no matched text that could break it.
         EXPECT_EQ(p.minimum_len(), Len());
         EXPECT_EQ(p.maximum_len(), Len());
         EXPECT_TRUE(p.is_utf8());
       }},
      {"never match in a concat", [] { return cat(lit("a"), Hir::never_match()); },
       [](const Properties& p) { EXPECT_EQ(p.minimum_len(), Len()); }},
      {"invalid UTF-8 literal", [] { return byte(0xFF); },
       [](const Properties& p) {
         // The byte 0xFF occurs nowhere in valid UTF-8. Being a literal is independent of that,
         // and a single literal also counts as an alternation of literals.
         EXPECT_FALSE(p.is_utf8());
         EXPECT_TRUE(p.is_literal());
         EXPECT_TRUE(p.is_alternation_literal());
       }},
      {"non-ASCII byte class", [] { return bclass({{'a', 'a'}, {0x80, 0xFF}}); },
       [](const Properties& p) {
         // One byte from 0x80 up is not a complete UTF-8 sequence, so a class holding such bytes
         // can match invalid text although it also holds "a".
         EXPECT_FALSE(p.is_utf8());
         EXPECT_EQ(p.minimum_len(), Len(1));
       }},
      {"Unicode class lengths", [] { return uclass({{'a', 'a'}, {0x10000, 0x10FFFF}}); },
       [](const Properties& p) {
         // The bounds come from the encoded lengths of the lowest and highest members: "a" takes
         // one byte, U+10FFFF takes four.
         EXPECT_EQ(p.minimum_len(), Len(1));
         EXPECT_EQ(p.maximum_len(), Len(4));
       }},
      {"alternation of literals", [] { return alt(lit("foo"), lit("quux")); },
       [](const Properties& p) {
         // The bounds are the shortest and longest alternative, 3 for "foo" and 4 for "quux".
         EXPECT_TRUE(p.is_alternation_literal());
         EXPECT_FALSE(p.is_literal());
         EXPECT_EQ(p.minimum_len(), Len(3));
         EXPECT_EQ(p.maximum_len(), Len(4));
       }},
      {"alternation with a repetition", [] { return alt(lit("foo"), rep(lit("q"), 1, {})); },
       [](const Properties& p) {
         // A single alternative that is no literal clears the flag, and a single unbounded one
         // removes the maximum for the whole alternation.
         EXPECT_FALSE(p.is_alternation_literal());
         EXPECT_EQ(p.maximum_len(), Len());
       }},
      {"anchors in every alternative", [] { return alt(cat(Hir::look(Look::Start), lit("ab")), cat(Hir::look(Look::Start), Hir::look(Look::End), lit("b"))); },
       [](const Properties& p) {
         // Start opens both alternatives, so it is required. End comes before the first byte in
         // the second alternative only, so it shows up in the "any" set and not in the required
         // one.
         EXPECT_EQ(p.look_set_prefix(), LookSet::singleton(Look::Start));
         EXPECT_EQ(p.look_set_prefix_any(), LookSet::singleton(Look::Start).insert(Look::End));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The named tree stays alive for as long as the check reads its properties.
    Hir hir = c.build();
    c.check(hir.properties());
  }
}

TEST(HirTest, PropertiesUnionOfNothing) {
  // The union over no alternatives is like that of an expression that never matches: no lengths
  // and no static group count. Flags that ask something of every alternative hold for an empty
  // list, but is_literal() needs an actual literal.
  Properties p = Properties::union_(std::span<const Properties>());
  EXPECT_EQ(p.minimum_len(), std::nullopt);
  EXPECT_EQ(p.maximum_len(), std::nullopt);
  EXPECT_EQ(p.static_explicit_captures_len(), std::nullopt);
  EXPECT_TRUE(p.is_alternation_literal());
  EXPECT_FALSE(p.is_literal());
  EXPECT_TRUE(p.is_utf8());
}

TEST(HirTest, EqualityIgnoresFoldedFlag) {
  ClassUnicode folded({{'a', 'c'}});
  folded.fold_case();
  // Folding added A to C, so taking them away leaves a to c, the same ranges as in plain.
  folded.difference(ClassUnicode({{'A', 'C'}}));
  ClassUnicode plain({{'a', 'c'}});
  ClassUnicode raw({{'a', 'c'}});
  raw.fold_case();
  ASSERT_NE(folded.set.folded(), raw.set.folded());
  EXPECT_EQ(Hir::class_(folded), Hir::class_(plain));
  EXPECT_EQ(Hir::class_(Class(ClassUnicode({{'a', 'c'}}))), Hir::class_(Class(ClassUnicode({{'a', 'c'}}))));
  // The members are the same numbers, but a Unicode class and a byte class are different kinds and
  // compare unequal. The next two lines show that greediness and the group name count as well.
  EXPECT_FALSE(Hir::class_(ClassUnicode({{'a', 'c'}})) == Hir::class_(ClassBytes({{'a', 'c'}})));
  EXPECT_FALSE(rep(lit("a"), 0, {}) == rep(lit("a"), 0, {}, false));
  EXPECT_FALSE(Hir::capture(Capture(1, "x", lit("a"))) == Hir::capture(Capture(1, "y", lit("a"))));
}

// Many single characters make one class in one pass.
TEST(HirTest, ManySingleCharactersMakeOneClass) {
  std::vector<Hir> alternatives;
  // The step of 2 leaves a gap after each character, so no two ranges can merge and the range
  // count equals the character count. The walk crosses the surrogate block, whose values have no
  // UTF-8 form and are skipped. The neighbours there are U+D7FE and U+E000, and U+D7FF between
  // them keeps those two apart as well.
  for (char32_t c = 0x100; c < 0x100 + 2 * 30000; c += 2) {
    if (!utf8::is_scalar_value(c)) continue;
    std::vector<std::uint8_t> bytes;
    utf8::append_utf8(c, bytes);
    alternatives.push_back(Hir::literal(std::move(bytes)));
  }
  const std::size_t n = alternatives.size();
  // "a" is added twice and last although it sorts first, so the merge has to sort and drop
  // duplicates. It adds one range to the count, hence n + 1 below.
  alternatives.push_back(byte('a'));
  alternatives.push_back(byte('a'));
  Hir hir = Hir::alternation(std::move(alternatives));
  ASSERT_TRUE(hir.is<Class>());
  const ClassUnicode& cls = *hir.get<Class>()->unicode();
  EXPECT_EQ(cls.ranges().size(), n + 1);
  EXPECT_EQ(cls.ranges().front(), ClassUnicodeRange('a', 'a'));
  EXPECT_FALSE(cls.set.folded());
}

TEST(HirTest, MergedClassesKeepFoldedOnlyWhenAllWere) {
  // Both cases of the letter are present already, so folding adds no member and only sets the
  // flag.
  ClassUnicode a({{'a', 'a'}, {'A', 'A'}});
  a.fold_case();
  ClassUnicode b({{'b', 'b'}, {'B', 'B'}});
  b.fold_case();
  Hir folded = Hir::alternation(list(Hir::class_(a), Hir::class_(b)));
  ASSERT_TRUE(folded.is<Class>());
  EXPECT_TRUE(folded.get<Class>()->unicode()->set.folded());
  // The range x to y was never folded, so the merged class must not claim to be. With the flag
  // set, a later fold_case() would return at once and never add X and Y.
  Hir mixed = Hir::alternation(list(Hir::class_(a), uclass({{'x', 'y'}})));
  EXPECT_FALSE(mixed.get<Class>()->unicode()->set.folded());
  // A converted byte class counts as not folded.
  Hir converted = Hir::alternation(list(Hir::class_(a), bclass({{'x', 'y'}})));
  EXPECT_FALSE(converted.get<Class>()->unicode()->set.folded());
}

TEST(HirTest, LookSetDebugText) {
  EXPECT_EQ(debug(LookSet()), "\xE2\x88\x85");
  // The looks go in out of order, yet the text lists them by ascending bit: Start, EndLF,
  // WordUnicode, WordEndHalfUnicode.
  LookSet set = LookSet().insert(Look::WordEndHalfUnicode).insert(Look::Start).insert(Look::WordUnicode).insert(Look::EndLF);
  EXPECT_EQ(debug(set), "A$\xF0\x9D\x9B\x83\xE2\x96\xB6");
  // The expected text is put together by iterating the full set, which ties the debug form to the
  // iteration order and to look_symbol().
  std::string all;
  for (Look look : LookSet::full()) all += look_symbol(look);
  EXPECT_EQ(debug(LookSet::full()), all);
  EXPECT_EQ(LookSet::full().len(), 18u);
  // Eighteen looks fill bits 0 to 17, so the last one must be bit 17. A look added at the end
  // changes both this value and the count above.
  EXPECT_EQ(static_cast<std::uint32_t>(Look::WordEndHalfUnicode), 1u << 17);
  EXPECT_TRUE(set.contains_anchor_line());
  EXPECT_TRUE(set.contains_word_unicode());
  EXPECT_FALSE(set.contains_word_ascii());
}

// An assertion on its own is both the start and the end of its expression, so the same look
// appears in all five look sets of the record.
TEST(HirTest, DebugTexts) {
  Properties p = Hir::look(Look::WordAscii).properties();
  EXPECT_EQ(debug(p.record()),
            "PropertiesI { minimum_len: Some(0), maximum_len: Some(0), look_set: b, look_set_prefix: b, "
            "look_set_suffix: b, look_set_prefix_any: b, look_set_suffix_any: b, utf8: true, "
            "explicit_captures_len: 0, static_explicit_captures_len: Some(0), literal: false, "
            "alternation_literal: false }");
  // Tab and space print as code points because they would be hard to see between quotes; the Greek
  // letter prints as itself in UTF-8.
  EXPECT_EQ(debug(ClassUnicode({{'\t', ' '}, {0x3B1, 0x3B1}})),
            "ClassUnicode { set: IntervalSet { ranges: [ClassUnicodeRange { start: 0x9, end: 0x20 }, "
            "ClassUnicodeRange { start: '\xCE\xB1', end: '\xCE\xB1' }], folded: false } }");
  // Bytes use a named escape where one exists and two hexadecimal digits otherwise. They are never
  // joined into characters.
  EXPECT_EQ(debug(ClassBytes({{'\n', '\n'}, {0x80, 0xFF}})),
            "ClassBytes { set: IntervalSet { ranges: [ClassBytesRange { start: '\\n', end: '\\n' }, "
            "ClassBytesRange { start: '\\x80', end: '\\xFF' }], folded: false } }");
  EXPECT_EQ(debug(Repetition(0, 3, false, lit("a\"b"))),
            "Repetition { min: 0, max: Some(3), greedy: false, sub: Literal(\"a\\\"b\") }");
}

TEST(HirTest, CopyIsDeepAndEqual) {
  Hir original = alt(cat(lit("x"), cap(1, rep(word(), 1, 3))), cat(lit("y"), Hir::look(Look::End)));
  Hir copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(debug(copy), debug(original));
  // Moving must hand over the whole tree. From here on copy is no longer read.
  Hir moved = std::move(copy);
  EXPECT_EQ(moved, original);
  // Taking the node apart yields its kind and its properties as separate values, and the
  // properties must come out unchanged.
  std::pair<HirKind, Properties> parts = std::move(moved).into_kind_and_properties();
  EXPECT_TRUE(std::holds_alternative<Alternation>(parts.first));
  EXPECT_EQ(parts.second, original.properties());
}

TEST(HirTest, CaptureOffsetRaisesEveryIndexAndNothingElse) {
  const Hir original = alt(cat(lit("x"), cap(1, rep(cap(2, word()), 1, 3))),
                           cat(Hir::capture(Capture(3, "n", lit("y"))), Hir::look(Look::End)));
  // Offset 4 turns the indices 1, 2 and 3 into 5, 6 and 7 at every depth, inside the repetition
  // too. The group name and the repetition bounds stay.
  const Hir raised = Hir::with_capture_offset(original, 4);
  const Hir expected = alt(cat(lit("x"), cap(5, rep(cap(6, word()), 1, 3))),
                           cat(Hir::capture(Capture(7, "n", lit("y"))), Hir::look(Look::End)));
  EXPECT_EQ(raised, expected) << debug(raised);
  // Properties hold numbers of groups and not their indices, so shifting the indices leaves them
  // equal.
  EXPECT_EQ(raised.properties(), original.properties());
  EXPECT_EQ(Hir::with_capture_offset(original, 0), original);
}

// Builds `depth` levels with `wrap`, then releases, copies, compares and
// prints the tree: none of it may recurse on the depth.
void exercise_deep(std::size_t depth, const std::function<Hir(Hir)>& wrap) {
  Hir hir = lit("a");
  // Each level takes over the previous tree by move. Copying it instead would make the work grow
  // with the square of the depth.
  for (std::size_t i = 0; i < depth; ++i) hir = wrap(std::move(hir));
  Hir copy = hir;
  EXPECT_TRUE(copy == hir);
  // Text longer than the depth shows that the levels were really built and not simplified away.
  // Both trees are released when the function returns, which is the last deep operation under
  // test.
  EXPECT_GT(debug(copy).size(), depth);
}

TEST(HirTest, DeepTreesNeedNoRecursion) {
  const std::size_t depth = 100000;
  exercise_deep(depth, [](Hir h) { return cap(1, std::move(h)); });
  exercise_deep(depth, [](Hir h) { return rep(std::move(h), 0, 2); });
  // The capture between the levels keeps the nested concatenations from being flattened into a
  // single one.
  exercise_deep(depth, [](Hir h) { return cat(digit(), cap(0, std::move(h))); });
  // Alternation and concatenation take turns, so neither flattens, and "xy" is longer than one
  // character, so the alternation cannot collapse into a class.
  exercise_deep(depth, [](Hir h) { return alt(lit("xy"), cat(std::move(h), digit())); });
}

// The constructors' simplifications keep the preferred match: an
// alternation, concatenation or repetition built by them matches where, and
// as far as, the same parts matched as given.
TEST(HirTest, ConstructorsKeepThePreferredMatch) {
  // A constant seed gives the same random numbers on each run, so a failing round can be repeated.
  std::mt19937 rng(29);
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> haystacks;
    for (int h = 0; h < 8; ++h) haystacks.push_back(oracle::random_haystack(rng, 7));
    // Alternatives that often share a leading part, so that factoring runs.
    std::vector<Hir> parts;
    const Hir shared = oracle::random_hir(rng, 1);
    // This makes two to four parts, and about two in three of them start with the shared
    // expression.
    for (std::size_t n = 2 + rng() % 3; n > 0; --n) {
      Hir rest = oracle::random_hir(rng, static_cast<int>(rng() % 3));
      parts.push_back(rng() % 3 != 0 ? Hir::concat(list(Hir(shared), std::move(rest))) : std::move(rest));
    }
    // The parts are passed without a move because the matcher needs them again below,
    // unsimplified.
    const Hir alternation = Hir::alternation(parts);
    const Hir concatenation = Hir::concat(parts);
    const Repetition raw(static_cast<std::uint32_t>(rng() % 3), rng() % 2 ? std::optional<std::uint32_t>(rng() % 4) : std::nullopt,
                         rng() % 2 == 0, oracle::random_hir(rng, 1));
    Repetition bounded = raw;
    // The random maximum can fall below the minimum, and such bounds are raised to a valid pair:
    // {2,1} becomes {2,2}.
    if (bounded.max && *bounded.max < bounded.min) bounded.max = bounded.min;
    const Hir repetition = Hir::repetition(bounded);
    for (const std::string& haystack : haystacks) {
      oracle::Backtracker matcher(haystack);
      // The end of the haystack is a start position as well, where empty matches and end
      // assertions can still succeed.
      for (std::size_t start = 0; start <= haystack.size(); ++start) {
        ASSERT_EQ(matcher.match_at(alternation, start), matcher.match_alternatives_at(parts, start))
            << debug(alternation) << " at " << start << " of \"" << haystack << "\"";
        ASSERT_EQ(matcher.match_at(concatenation, start), matcher.match_concat_at(parts, start))
            << debug(concatenation) << " at " << start << " of \"" << haystack << "\"";
        // The reference runs the sub-expression under the same bounds without the constructor, so
        // rewrites such as dropping {0,0} or unwrapping {1,1} are compared with plain repetition.
        ASSERT_EQ(matcher.match_at(repetition, start), matcher.match_repetition_at(bounded, start))
            << debug(repetition) << " from " << debug(bounded) << " at " << start << " of \"" << haystack << "\"";
      }
    }
  }
}

// Every match is at least `minimum_len` and at most `maximum_len` bytes
// long, and a literal expression matches only its own bytes.
TEST(HirTest, LengthPropertiesBoundEveryMatch) {
  std::mt19937 rng(31);
  for (int round = 0; round < 1500; ++round) {
    const Hir hir = oracle::random_hir(rng, 1 + static_cast<int>(rng() % 3));
    const Properties& p = hir.properties();
    for (int h = 0; h < 6; ++h) {
      const std::string haystack = oracle::random_haystack(rng, 6);
      oracle::Backtracker matcher(haystack);
      for (std::size_t start = 0; start <= haystack.size(); ++start) {
        // The bounds must hold for all possible ends and not just the preferred one, so each end
        // the matcher can reach is checked.
        for (std::size_t end : matcher.all_ends(hir, start)) {
          const std::uint64_t len = end - start;
          if (p.minimum_len()) {
            ASSERT_GE(len, *p.minimum_len()) << debug(hir) << " in \"" << haystack << "\"";
          }
          if (p.maximum_len()) {
            ASSERT_LE(len, *p.maximum_len()) << debug(hir) << " in \"" << haystack << "\"";
          }
          if (p.is_literal()) {
            // The pointer is used without a test, so this also relies on is_literal() being true
            // only when the root node is a Literal.
            const std::vector<std::uint8_t>& bytes = hir.get<Literal>()->bytes;
            ASSERT_EQ(haystack.substr(start, len), std::string(bytes.begin(), bytes.end())) << debug(hir);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zk::regex::syntax::hir
