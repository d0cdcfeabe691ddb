// Tests of the NFA builder and the NFA it builds: the exact dump, union
// forms, goto resolution on long chains, capture names and slots, the size
// accounting, byte classes, the closure properties, and the internal-error
// stops of a caller that breaks the calling order.

#include "regex/nfa/builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::regex::nfa::thompson {
namespace {

using syntax::hir::Look;
using syntax::hir::LookSet;

// Shorthand for a state ID from a plain index; it does not check that such a state exists.
StateID sid(std::size_t i) { return StateID::new_unchecked(i); }

// Builds an inclusive byte range with its target. Tests pass 0 as `next` when a later patch
// supplies the real one.
Transition tr(std::uint8_t start, std::uint8_t end, std::size_t next) { return Transition{start, end, sid(next)}; }

// Unwraps a result. On an error it records a test failure and returns a default value, so the test
// keeps running and T must be default-constructible.
template <typename T>
T ok(BuildResult<T> result) {
  if (!result.ok()) {
    ADD_FAILURE() << "unexpected error " << result.error().debug();
    return T{};
  }
  return std::move(result).value();
}

// The counterpart for steps without a value, such as patch and set_size_limit.
void ok_void(BuildResult<void> result) {
  if (!result.ok()) ADD_FAILURE() << "unexpected error " << result.error().debug();
}

NFA ok_nfa(BuildResult<NFA> result) {
  if (!result.ok()) {
    ADD_FAILURE() << "unexpected error " << result.error().debug();
    std::abort();
  }
  return std::move(result).value();
}

// The states that the compiler emits for the single pattern "a" with all
// captures and the unanchored prefix, added by hand.
NFA build_dump_example() {
  // Builder IDs run from 0 to 6: prefix union, Empty, Sparse, capture start, range, capture end,
  // match. The Empty state vanishes in build, so those from the Sparse state onwards move down by
  // one and six states remain.
  Builder b;
  // The lazy union first gets the any-byte state and later the pattern. Since build reverses the
  // order, the dump shows the two as binary-union(2, 1).
  const StateID prefix = ok(b.add_union_reverse({}));
  const StateID any_end = ok(b.add_empty());
  const StateID any = ok(b.add_sparse({tr(0x00, 0xFF, any_end.as_usize())}));
  ok_void(b.patch(prefix, any));
  // Closes the loop: after any byte, control returns to the prefix union through the Empty state.
  ok_void(b.patch(any_end, prefix));
  // Opened only now, because the prefix states belong to no pattern and need none open.
  ok(b.start_pattern());
  const StateID open = ok(b.add_capture_start(0, nullptr));
  const StateID a = ok(b.add_range(tr('a', 'a', 0)));
  const StateID close = ok(b.add_capture_end(0));
  ok_void(b.patch(open, a));
  ok_void(b.patch(a, close));
  const StateID match = ok(b.add_match());
  ok_void(b.patch(close, match));
  b.finish_pattern(open);
  ok_void(b.patch(prefix, open));
  // The anchored start enters the pattern directly; the unanchored one goes through the prefix
  // loop.
  return ok_nfa(b.build(open, prefix));
}

// Pins the whole dump text. The line marked `>` is the unanchored start and the one marked `^` the
// anchored start. The Sparse state with its single transition shows up as a plain range, and its
// target is the union, because the Empty state between them was resolved away.
TEST(BuilderTest, DumpOfTheSinglePatternExample) {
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
  const NFA nfa = build_dump_example();
  EXPECT_EQ(nfa.debug(), expected);
  EXPECT_FALSE(nfa.is_always_start_anchored());
  EXPECT_TRUE(nfa.has_capture());
  // False because the byte `a` has to be consumed before the Match is reached.
  EXPECT_FALSE(nfa.has_empty());
  EXPECT_EQ(nfa.pattern_len(), 1u);
  EXPECT_EQ(nfa.pattern_start(PatternID::zero()), sid(2));
  // 384 + 24 per state + 4 per pattern + the group info's bytes.
  EXPECT_EQ(nfa.memory_usage(), 384 + 6 * 24 + 4 + nfa.group_info().memory_usage());
}

// Builds states directly, without a builder, to pin how bytes are printed: a space is quoted, tab,
// newline and carriage return use short escapes, quotes and the backslash are escaped, and other
// bytes outside the printable range appear as two hex digits.
TEST(BuilderTest, StateTextsAndEscapedBytes) {
  auto expect_text = [](const State& state, const char* expected) { EXPECT_EQ(state.debug(), expected); };
  expect_text(State(State::ByteRange{tr(' ', ' ', 1)}), "' ' => 1");
  expect_text(State(State::ByteRange{tr('\t', '\r', 2)}), "\\t-\\r => 2");
  expect_text(State(State::ByteRange{tr('\n', '\n', 3)}), "\\n => 3");
  expect_text(State(State::ByteRange{tr('\'', '"', 4)}), "\\'-\\\" => 4");
  expect_text(State(State::ByteRange{tr('\\', '\\', 5)}), "\\\\ => 5");
  expect_text(State(State::ByteRange{tr(0x0B, 0x7F, 6)}), "\\x0B-\\x7F => 6");
  expect_text(State(State::ByteRange{tr('!', '~', 7)}), "!-~ => 7");
  expect_text(State(State::Sparse{{tr('a', 'c', 1), tr(0xE0, 0xEF, 2)}}), "sparse(a-c => 1, \\xE0-\\xEF => 2)");
  expect_text(State(State::Look{Look::WordStartHalfUnicode, sid(9)}), "WordStartHalfUnicode => 9");
  expect_text(State(State::Union{{sid(3), sid(1), sid(2)}}), "union(3, 1, 2)");
  expect_text(State(State::BinaryUnion{sid(4), sid(5)}), "binary-union(4, 5)");
  expect_text(State(State::Capture{sid(8), PatternID::new_unchecked(1), SmallIndex::new_unchecked(2),
                                   SmallIndex::new_unchecked(7)}),
              "capture(pid=1, group=2, slot=7) => 8");
  expect_text(State(State::Fail{}), "FAIL");
  expect_text(State(State::Match{PatternID::new_unchecked(12)}), "MATCH(12)");
  // Two of the 256 entries are set, and just those two are printed; entries left at their default
  // target do not appear.
  std::vector<StateID> dense(256);
  dense['a'] = sid(3);
  dense[0xFF] = sid(4);
  const State d(State::Dense{dense});
  EXPECT_EQ(d.debug(), "dense(a => 3, \\xFF => 4)");
  // 256 targets at 4 bytes each.
  EXPECT_EQ(d.memory_usage(), 1024u);
}

// Ties each assertion's bit to its printed name: bit 0 is Start and bit 17 is WordEndHalfUnicode.
// Reordering the enum or the name table would break it.
TEST(BuilderTest, LookNamesInBitOrder) {
  const char* names[] = {"Start",
                         "End",
                         "StartLF",
                         "EndLF",
                         "StartCRLF",
                         "EndCRLF",
                         "WordAscii",
                         "WordAsciiNegate",
                         "WordUnicode",
                         "WordUnicodeNegate",
                         "WordStartAscii",
                         "WordEndAscii",
                         "WordStartUnicode",
                         "WordEndUnicode",
                         "WordStartHalfAscii",
                         "WordEndHalfAscii",
                         "WordStartHalfUnicode",
                         "WordEndHalfUnicode"};
  for (unsigned bit = 0; bit < 18; ++bit) {
    const State s(State::Look{static_cast<Look>(1u << bit), sid(0)});
    EXPECT_EQ(s.debug(), std::string(names[bit]) + " => 0") << "bit " << bit;
  }
}

// With two patterns the dump gains a START line for each. No state here is a goto, so final IDs
// equal builder IDs: 0 is the union, 1 the first match, 2 the range and 3 the second match.
TEST(BuilderTest, StartBlockWithTwoPatterns) {
  Builder b;
  // Added before any pattern is open; unions do not ask for one.
  const StateID u = ok(b.add_union({}));
  ok(b.start_pattern());
  const StateID m0 = ok(b.add_match());
  b.finish_pattern(m0);
  ok(b.start_pattern());
  const StateID x = ok(b.add_range(tr('x', 'x', 0)));
  const StateID m1 = ok(b.add_match());
  ok_void(b.patch(x, m1));
  b.finish_pattern(x);
  ok_void(b.patch(u, m0));
  ok_void(b.patch(u, x));
  // Passing the same state as both starts is what makes is_always_start_anchored() true, and the
  // dump then marks it with `^` alone.
  const NFA nfa = ok_nfa(b.build(u, u));
  const std::string expected =
      "thompson::NFA(\n"
      "^000000: binary-union(1, 2)\n"
      " 000001: MATCH(0)\n"
      " 000002: x => 3\n"
      " 000003: MATCH(1)\n"
      "\n"
      "START(000000): 1\n"
      "START(000001): 2\n"
      "\n"
      "transition equivalence classes: ByteClasses(0 => [\\x00-w], 1 => [x], 2 => [y-\\xFF], 3 => [EOI])\n"
      ")\n";
  EXPECT_EQ(nfa.debug(), expected);
  EXPECT_TRUE(nfa.is_always_start_anchored());
  // Pattern 0 is a bare Match, so the walk from its start reaches a match at once, even though
  // pattern 1 needs an `x`.
  EXPECT_TRUE(nfa.has_empty());
  EXPECT_FALSE(nfa.has_capture());
  // No capture states: a layout of zero patterns.
  EXPECT_EQ(nfa.group_info().pattern_len(), 0u);
}

// A union whose alternates point at three Match states of one pattern.
struct UnionCase {
  const char* name;
  // Selects add_union_reverse instead of add_union.
  bool lazy;
  std::size_t alternates;
  const char* first_line;  // the union's translation, or where its referrer points
};

// Runs the union forms through one fixed layout: state 0 is a range on `z`, 1 the union, 2 to 4
// the ranges `a` to `c`, and 5 the match. Just the number of patched alternates and the union kind
// vary, so the expected texts can name fixed IDs.
TEST(BuilderTest, UnionTranslation) {
  const std::vector<UnionCase> cases = {
      {"two alternates", false, 2, "binary-union(2, 3)"},
      {"one alternate is a goto", false, 1, "2"},
      {"no alternates is Fail", false, 0, "FAIL"},
      {"lazy two alternates", true, 2, "binary-union(3, 2)"},
      {"three alternates", false, 3, "union(2, 3, 4)"},
      {"lazy three alternates reverse", true, 3, "union(4, 3, 2)"},
  };
  for (const UnionCase& c : cases) {
    Builder b;
    ok(b.start_pattern());
    // 0: a goto to the union; 1: the union; 2..: one state per alternate.
    const StateID entry = ok(b.add_range(tr('z', 'z', 1)));
    const StateID u = c.lazy ? ok(b.add_union_reverse({})) : ok(b.add_union({}));
    std::vector<StateID> targets;
    // The three targets are added whatever the case uses, which keeps their IDs at 2, 3 and 4. An
    // unreferenced state still stays in the NFA.
    for (std::size_t i = 0; i < 3; ++i) targets.push_back(ok(b.add_range(tr('a' + i, 'a' + i, 0))));
    const StateID m = ok(b.add_match());
    for (StateID t : targets) ok_void(b.patch(t, m));
    // Alternates arrive through patch, in ascending order, so a descending list in the dump shows
    // that build did the reversal.
    for (std::size_t i = 0; i < c.alternates; ++i) ok_void(b.patch(u, targets[i]));
    b.finish_pattern(entry);
    const NFA nfa = ok_nfa(b.build(entry, entry));
    const std::string dump = nfa.debug();
    // When the union disappears, the later states move down by one: `a` goes from 2 to 1 and the
    // match from 5 to 4.
    if (c.alternates == 1) {
      // The union vanished: the entry points straight at the 'a' state,
      // which is now state 1.
      EXPECT_NE(dump.find("^000000: z => 1\n 000001: a => 4"), std::string::npos) << c.name << "\n" << dump;
    } else {
      const std::string expected = std::string(" 000001: ") + c.first_line + "\n";
      EXPECT_NE(dump.find(expected), std::string::npos) << c.name << "\n" << dump;
    }
  }
}

// build visits the gotos in ascending order, so the first walk covers the whole chain and flags
// every Empty state; the remaining 49,999 are then skipped at once.
TEST(BuilderTest, LongGotoChainResolvesInOnePass) {
  // 50,000 Empty states, each pointing at the next, registered in the order
  // that makes a resolution without the remapped flags walk the whole rest
  // of the chain from every one of them: 1.25 billion steps.
  constexpr std::size_t kChain = 50000;
  Builder b;
  ok(b.start_pattern());
  std::vector<StateID> chain;
  for (std::size_t i = 0; i < kChain; ++i) chain.push_back(ok(b.add_empty()));
  for (std::size_t i = 0; i + 1 < kChain; ++i) ok_void(b.patch(chain[i], chain[i + 1]));
  // Its builder ID is 50,000, but as the sole state that is not a goto it gets final ID 0.
  const StateID m = ok(b.add_match());
  ok_void(b.patch(chain.back(), m));
  b.finish_pattern(chain.front());
  const NFA nfa = ok_nfa(b.build(chain.front(), chain.front()));
  ASSERT_EQ(nfa.states_len(), 1u);
  EXPECT_EQ(nfa.state(nfa.anchored_start()).kind(), StateKind::Match);
  // The recorded start was the first Empty state, so this checks that pattern starts are
  // redirected through the chain as well.
  EXPECT_EQ(nfa.pattern_start(PatternID::zero()), sid(0));
  EXPECT_TRUE(nfa.has_empty());
}

// Group 3 is opened twice, as happens when a repeated group is compiled again. The first call
// stores `x` at index 3 with two unnamed entries before it, and the second finds the index taken
// and drops `y`.
TEST(BuilderTest, CaptureNamesKeepTheFirstAndFillSkippedGroups) {
  Builder b;
  ok(b.start_pattern());
  const StateID s0 = ok(b.add_capture_start(0, nullptr));
  const StateID s3 = ok(b.add_capture_start(3, std::make_shared<const std::string>("x")));
  const StateID again = ok(b.add_capture_start(3, std::make_shared<const std::string>("y")));
  const StateID e3 = ok(b.add_capture_end(3));
  const StateID e0 = ok(b.add_capture_end(0));
  const StateID m = ok(b.add_match());
  ok_void(b.patch(s0, s3));
  ok_void(b.patch(s3, again));
  ok_void(b.patch(again, e3));
  ok_void(b.patch(e3, e0));
  ok_void(b.patch(e0, m));
  b.finish_pattern(s0);
  const NFA nfa = ok_nfa(b.build(s0, s0));
  const util::GroupInfo& info = nfa.group_info();
  // Groups 0 and 3 were added; 1 and 2 exist because the list was filled up to index 3.
  EXPECT_EQ(info.group_len(PatternID::zero()), 4u);
  EXPECT_EQ(info.to_index(PatternID::zero(), "x"), std::optional<std::size_t>(3));
  EXPECT_EQ(info.to_index(PatternID::zero(), "y"), std::nullopt);
  // Group 3 of pattern 0: explicit slots start after the two implicit ones,
  // groups 1 and 2 come first.
  const std::string dump = nfa.debug();
  // Group 0 takes slots 0 and 1, group 1 takes 2 and 3, group 2 takes 4 and 5, which leaves 6 and
  // 7 for group 3.
  EXPECT_NE(dump.find("capture(pid=0, group=3, slot=6) => 2"), std::string::npos) << dump;
  EXPECT_NE(dump.find("capture(pid=0, group=3, slot=7) => 4"), std::string::npos) << dump;
  EXPECT_NE(dump.find("capture(pid=0, group=0, slot=1) => 5"), std::string::npos) << dump;
}

// The error arises in build, not when the states are added, because the name lists are checked
// together when the group layout is made.
TEST(BuilderTest, InconsistentCaptureNamesAreACapturesError) {
  // Pattern 0 has no capture states, pattern 1 has group 0: pattern 0's
  // list is empty, so the layout misses its group 0.
  Builder b;
  ok(b.start_pattern());
  const StateID m0 = ok(b.add_match());
  b.finish_pattern(m0);
  ok(b.start_pattern());
  const StateID s = ok(b.add_capture_start(0, nullptr));
  const StateID m1 = ok(b.add_match());
  ok_void(b.patch(s, m1));
  b.finish_pattern(s);
  // The two start IDs have no influence here: the group layout is checked before any state is
  // translated.
  BuildResult<NFA> built = b.build(m0, m0);
  ASSERT_FALSE(built.ok());
  ASSERT_NE(built.error().get<BuildError::Captures>(), nullptr) << built.error().debug();
  EXPECT_EQ(built.error().get<BuildError::Captures>()->error.kind, util::GroupInfoError::Kind::MissingGroups);
}

// 0x7FFFFFFF equals the ID limit and is the smallest index refused. Both calls return before they
// add a state, and the start call also before it touches the name list.
TEST(BuilderTest, InvalidCaptureIndex) {
  Builder b;
  ok(b.start_pattern());
  BuildResult<StateID> start = b.add_capture_start(0x7FFFFFFF, nullptr);
  ASSERT_FALSE(start.ok());
  EXPECT_EQ(start.error().debug(), "BuildError { kind: InvalidCaptureIndex { index: 2147483647 } }");
  BuildResult<StateID> end = b.add_capture_end(0xFFFFFFFF);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.error().debug(), "BuildError { kind: InvalidCaptureIndex { index: 4294967295 } }");
}

TEST(BuilderTest, SizeLimit) {
  {
    Builder b;
    // Accepted although the limit is zero, since an empty builder uses 0 bytes. The first state
    // then brings the usage to 32 and fails.
    ok_void(b.set_size_limit(0));
    BuildResult<StateID> first = b.add_empty();
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error().debug(), "BuildError { kind: ExceededSizeLimit { limit: 0 } }");
    EXPECT_EQ(first.error().size_limit(), std::optional<std::uint64_t>(0));
  }
  {
    // A limit equal to the usage after an add lets the add succeed; the
    // next byte of growth fails, on an add or on a growing patch.
    Builder b;
    // 32 for the Empty state, 32 for the Sparse state and 2 * 8 for its transitions, 80 in total.
    ok_void(b.set_size_limit(32 + 32 + 16));
    ok(b.add_empty());
    const StateID sparse = ok(b.add_sparse({tr('a', 'a', 0), tr('c', 'c', 0)}));
    (void)sparse;
    EXPECT_EQ(b.memory_usage(), 80u);
    // Would bring the usage to 112, past the limit of 80.
    BuildResult<StateID> third = b.add_fail();
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error().size_limit(), std::optional<std::uint64_t>(80));
  }
  {
    Builder b;
    // Room for one union and a single alternate: 32 + 4.
    ok_void(b.set_size_limit(36));
    const StateID u = ok(b.add_union({}));
    // The union points at itself just to make its list grow; this builder is not built, so the
    // loop has no effect.
    ok_void(b.patch(u, u));
    EXPECT_EQ(b.memory_usage(), 36u);
    // The second alternate takes the usage to 40. This shows that patch enforces the limit without
    // a new state being added.
    BuildResult<void> grown = b.patch(u, u);
    ASSERT_FALSE(grown.ok());
    EXPECT_EQ(grown.error().size_limit(), std::optional<std::uint64_t>(36));
  }
  {
    // Setting a limit checks the usage at once; clear keeps the limit.
    Builder b;
    // One state with two alternates: 32 + 2 * 4 = 40.
    ok(b.add_union({sid(0), sid(0)}));
    EXPECT_EQ(b.memory_usage(), 40u);
    // Refused because 40 is above 39, yet the limit is kept, as the check after clear confirms.
    EXPECT_FALSE(b.set_size_limit(39).ok());
    b.clear();
    EXPECT_EQ(b.memory_usage(), 0u);
    EXPECT_EQ(b.size_limit(), std::optional<std::uint64_t>(39));
    ok_void(b.set_size_limit(std::nullopt));
  }
}

// An NFA without patterns is valid. There is no pattern start to walk from, so has_empty stays
// false, and with no byte range marked the 256 byte values form one class beside EOI.
TEST(BuilderTest, NoPatterns) {
  Builder b;
  const StateID fail = ok(b.add_fail());
  const NFA nfa = ok_nfa(b.build(fail, fail));
  EXPECT_EQ(nfa.pattern_len(), 0u);
  EXPECT_EQ(nfa.states_len(), 1u);
  EXPECT_EQ(nfa.state(nfa.anchored_start()).kind(), StateKind::Fail);
  EXPECT_TRUE(nfa.is_always_start_anchored());
  EXPECT_FALSE(nfa.has_empty());
  EXPECT_EQ(nfa.debug(),
            "thompson::NFA(\n^000000: FAIL\n\ntransition equivalence classes: ByteClasses(0 => [\\x00-\\xFF], 1 => "
            "[EOI])\n)\n");
}

// An NFA of one pattern whose only states are the given byte ranges in a
// row, for byte-class checks.
NFA ranges_nfa(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& ranges) {
  // The ranges are added with target 0 and linked afterwards, each to its successor and the last
  // to the match. With no ranges the match itself is the first ID, and so both the start and the
  // end.
  Builder b;
  ok(b.start_pattern());
  std::vector<StateID> ids;
  for (auto [start, end] : ranges) ids.push_back(ok(b.add_range(tr(start, end, 0))));
  const StateID m = ok(b.add_match());
  ids.push_back(m);
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) ok_void(b.patch(ids[i], ids[i + 1]));
  b.finish_pattern(ids.front());
  return ok_nfa(b.build(ids.front(), ids.front()));
}

TEST(BuilderTest, ByteClasses) {
  {
    const NFA nfa = ranges_nfa({{0x61, 0x61}, {0x00, 0xFF}});
    // Three byte classes plus EOI make 4, and a stride of 2 to the power 2 holds exactly that
    // many. The full range 00-FF adds no split of its own.
    EXPECT_EQ(nfa.byte_classes().alphabet_len(), 4u);
    EXPECT_EQ(nfa.byte_classes().stride2(), 2u);
    EXPECT_EQ(nfa.byte_classes().debug(), "ByteClasses(0 => [\\x00-`], 1 => [a], 2 => [b-\\xFF], 3 => [EOI])");
  }
  {
    const NFA nfa = ranges_nfa({});
    // One class for all the bytes and one for EOI.
    EXPECT_EQ(nfa.byte_classes().alphabet_len(), 2u);
  }
  {
    const NFA nfa = ranges_nfa({{0x00, 0xFF}});
    EXPECT_EQ(nfa.byte_classes().alphabet_len(), 2u);
    // A range marks the byte before its start and its end as boundaries. Nothing precedes 0x00, so
    // the full range leaves just 0xFF marked.
    EXPECT_TRUE(nfa.class_boundaries().contains(0xFF));
    for (unsigned b = 0; b < 255; ++b) EXPECT_FALSE(nfa.class_boundaries().contains(static_cast<std::uint8_t>(b)));
  }
  {
    // A Look state marks the bytes its assertion depends on.
    Builder b;
    ok(b.start_pattern());
    const StateID look = ok(b.add_look(Look::StartLF, sid(0)));
    const StateID m = ok(b.add_match());
    ok_void(b.patch(look, m));
    b.finish_pattern(look);
    const NFA nfa = ok_nfa(b.build(look, look));
    // The line feed gets a class of its own, because whether StartLF holds depends on telling that
    // byte from the others.
    EXPECT_EQ(nfa.byte_classes().debug(), "ByteClasses(0 => [\\x00-\\t], 1 => [\\n], 2 => [\\x0B-\\xFF], 3 => [EOI])");
    EXPECT_EQ(nfa.look_set_any(), LookSet::singleton(Look::StartLF));
  }
}

// Separates the two look sets: look_set_any gathers the assertions of every state, while
// look_set_prefix_any holds those met before a byte is consumed. End lies behind the `a` range, so
// it is in the first set and not in the second.
TEST(BuilderTest, PrefixLooksAndEmptyMatches) {
  // Pattern 0: \b then a then $; pattern 1: ^ then (empty) match, through
  // a capture. The prefix set holds what is reachable before a byte.
  Builder b;
  ok(b.start_pattern());
  const StateID w = ok(b.add_look(Look::WordAscii, sid(0)));
  const StateID a = ok(b.add_range(tr('a', 'a', 0)));
  const StateID end = ok(b.add_look(Look::End, sid(0)));
  const StateID m0 = ok(b.add_match());
  ok_void(b.patch(w, a));
  ok_void(b.patch(a, end));
  ok_void(b.patch(end, m0));
  b.finish_pattern(w);
  ok(b.start_pattern());
  const StateID start = ok(b.add_look(Look::Start, sid(0)));
  const StateID m1 = ok(b.add_match());
  ok_void(b.patch(start, m1));
  b.finish_pattern(start);
  // The union is added after both patterns are closed and links their starts. The prefix walk
  // begins at the pattern starts, not at this union.
  const StateID u = ok(b.add_union({w, start}));
  const NFA nfa = ok_nfa(b.build(u, u));
  EXPECT_EQ(nfa.look_set_prefix_any(), LookSet::singleton(Look::WordAscii).insert(Look::Start));
  EXPECT_EQ(nfa.look_set_any(), LookSet::singleton(Look::WordAscii).insert(Look::Start).insert(Look::End));
  // True through pattern 1 alone: its walk passes the Start assertion and reaches the match
  // without a byte.
  EXPECT_TRUE(nfa.has_empty());
}

// Uses a single Fail state, since the settings are copied into the NFA whatever the states are.
TEST(BuilderTest, SettingsReachTheNfa) {
  Builder b;
  b.set_utf8(true);
  b.set_reverse(true);
  util::LookMatcher matcher;
  matcher.set_line_terminator(0);
  b.set_look_matcher(matcher);
  const StateID f = ok(b.add_fail());
  const NFA nfa = ok_nfa(b.build(f, f));
  EXPECT_TRUE(nfa.is_utf8());
  EXPECT_TRUE(nfa.is_reverse());
  EXPECT_EQ(nfa.look_matcher().line_terminator(), 0);
  // clear keeps the settings.
  b.clear();
  const StateID g = ok(b.add_fail());
  // The second build sets nothing again, so a true result can only come from the setting made
  // before clear.
  EXPECT_TRUE(ok_nfa(b.build(g, g)).is_reverse());
}

// Compares the two accountings over the same states. The lists are long enough to keep their
// Sparse and Union forms; a shorter one would be translated into a form without a list and drop
// out of the NFA's sum.
TEST(BuilderTest, MemoryUsageCountsExtraBytes) {
  Builder b;
  ok(b.start_pattern());
  const StateID m = ok(b.add_match());
  const StateID sparse = ok(b.add_sparse({tr('a', 'a', m.as_usize()), tr('c', 'd', m.as_usize())}));
  // The same target appears twice on purpose: alternates are counted and kept as given, without
  // removing duplicates.
  const StateID u = ok(b.add_union({sparse, m, sparse}));
  b.finish_pattern(u);
  const NFA nfa = ok_nfa(b.build(u, u));
  // 3 states, 1 pattern, 2 Sparse transitions, 3 Union alternates.
  EXPECT_EQ(nfa.memory_usage(), 384 + 3 * 24 + 4 + nfa.group_info().memory_usage() + 2 * 8 + 3 * 4);
  // 96 + 16 + 12 = 124 bytes; the builder adds nothing for patterns or for group names.
  EXPECT_EQ(b.memory_usage(), 3 * 32 + 2 * 8 + 3 * 4u);
}

// The factories store `given` as passed and add the ID limit themselves. A kind without fields
// prints without braces, and size_limit() is empty for any kind but ExceededSizeLimit.
TEST(BuilderTest, BuildErrorTexts) {
  EXPECT_EQ(BuildError::too_many_states(5).debug(),
            "BuildError { kind: TooManyStates { given: 5, limit: 2147483647 } }");
  EXPECT_EQ(BuildError::too_many_patterns(2147483648u).debug(),
            "BuildError { kind: TooManyPatterns { given: 2147483648, limit: 2147483647 } }");
  EXPECT_EQ(BuildError::unsupported_captures().debug(), "BuildError { kind: UnsupportedCaptures }");
  EXPECT_EQ(BuildError::unsupported_captures().size_limit(), std::nullopt);
}

// EXPECT_DEATH runs its block in a child process and matches the text printed there, so a fatal
// stop does not end the test run. Each block makes its own builder, which keeps the cases
// independent.
TEST(BuilderDeathTest, CallingOrder) {
  EXPECT_DEATH(
      {
        Builder b;
        (void)b.add_match();
      },
      "must call 'start_pattern' first");
  EXPECT_DEATH(
      {
        Builder b;
        (void)b.add_capture_start(0, nullptr);
      },
      "must call 'start_pattern' first");
  // The first call succeeds and leaves pattern 0 open; the second one stops.
  EXPECT_DEATH(
      {
        Builder b;
        (void)b.start_pattern();
        (void)b.start_pattern();
      },
      "must call 'finish_pattern' before 'start_pattern'");
  // The Fail state is valid and could be built; the pattern left open is what stops build.
  EXPECT_DEATH(
      {
        Builder b;
        (void)b.start_pattern();
        const StateID f = b.add_fail().value();
        (void)b.build(f, f);
      },
      "must call 'finish_pattern' first");
  // Even without transitions the state is still of kind Sparse in the builder. It turns into Fail
  // during build, so patch refuses it here instead of ignoring the call.
  EXPECT_DEATH(
      {
        Builder b;
        const StateID s = b.add_sparse({}).value();
        (void)b.patch(s, s);
      },
      "cannot patch from a sparse NFA state");
}

}  // namespace
}  // namespace zk::regex::nfa::thompson
