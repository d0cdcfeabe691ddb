// The dense DFA's construction, acceleration, dump and searches held to the
// cases where their rules are easiest to get wrong: empty DFAs, quit bytes,
// Unicode word boundaries, start groups and universal starts, unspecialised
// start states, the size limits, which states are accelerated and where
// they end up, the bounded skips of both directions, the custom line
// terminator's start state, and the exact dump.
#include "regex/dfa/dense.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/dfa/dense_search.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/nfa/pikevm.h"

namespace zk::regex::dfa {
namespace {

using dense::BuildError;
using dense::DFA;
using testing::expect_consistent;
using util::AnchoredMode;
using util::MatchEnd;
using util::PatternID;
using util::SearchInput;
using util::StateID;

struct Built {
  nfa::thompson::NFA nfa;
  platform::Result<DFA, BuildError> dfa;
};

nfa::thompson::NFA nfa_of(const std::vector<std::string>& patterns, bool reverse = false,
                          std::uint8_t terminator = '\n') {
  std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(testing::hirs_of(patterns), reverse, terminator);
  if (!nfa) ADD_FAILURE() << "NFA does not build";
  return *nfa;
}

// A DFA that builds also goes through `expect_consistent`, with the NFA's dump as the failure
// context, so the tests that use this helper check the tables as well as their own subject. A
// failed build is handed back untouched for the tests that expect an error.
platform::Result<DFA, BuildError> build(const nfa::thompson::NFA& nfa, const dense::Config& config = {}) {
  dense::Builder builder;
  builder.configure(config);
  platform::Result<DFA, BuildError> dfa = builder.build_from_nfa(nfa);
  if (dfa.ok()) expect_consistent(dfa.value(), nfa.debug());
  return dfa;
}

// For tests that need a DFA and not an error. The ASSERT macros need a void function, so a failed
// build is recorded with ADD_FAILURE and the caller gets a DFA for plain "a" to carry on with;
// later failures in the same test may then be mere consequences of the first.
DFA must_build(const std::vector<std::string>& patterns, const dense::Config& config = {}, bool reverse = false,
               std::uint8_t terminator = '\n') {
  platform::Result<DFA, BuildError> dfa = build(nfa_of(patterns, reverse, terminator), config);
  if (!dfa.ok()) {
    ADD_FAILURE() << "build failed: " << dfa.error().debug();
    return must_build({"a"});
  }
  return std::move(dfa).value();
}

// Puts the three outcomes (error, no match, match) into one string, so that a single EXPECT_EQ
// covers them. "p0 at 4" is pattern 0 with offset 4, which is the match end for a forward search
// and the match start for a reverse one.
std::string show(const dense::FindResult& result) {
  if (!result.ok()) return "error " + result.error().display();
  if (!result.value()) return "none";
  return "p" + std::to_string(result.value()->pattern.as_usize()) + " at " + std::to_string(result.value()->offset);
}

TEST(DenseDFA, EmptyDFAShuffleSetsOnlyQuitAndMax) {
  const nfa::thompson::NFA nfa = nfa_of({"a"});
  // `initial` leaves just the dead and the quit state, with no starts or matches added, which is
  // the smallest table that `shuffle` and `accelerate` can be given.
  DFA dfa = DFA::initial(nfa, nfa.byte_classes(), StartSupport::Both, false, std::nullopt, util::ByteSet());
  // With two states `shuffle` sets the quit ID to one stride, calls `set_max` and returns before
  // it touches the match and start ranges.
  ASSERT_TRUE(dfa.shuffle({}).ok());
  const Special& s = dfa.special();
  EXPECT_EQ(s.quit_id.as_usize(), dfa.stride());
  // With the other ranges empty, the highest special ID is the quit state's own.
  EXPECT_EQ(s.max.as_usize(), dfa.stride());
  EXPECT_FALSE(s.matches() || s.accels() || s.starts()) << s.debug();
  // `accelerate` returns at its own two-state test, so no row is examined and no accelerator is
  // added.
  dfa.accelerate();
  EXPECT_EQ(dfa.accelerators().len(), 0u);
  EXPECT_EQ(dfa.state_len(), 2u);
}

// For [a-z]+ alone the letters b, c and z behave like their neighbours and could share a class
// with them. Declaring them quit bytes must split them off, since a transition is stored per class
// and a shared one would send ordinary letters to quit too.
TEST(DenseDFA, QuitBytesHaveClassesOfTheirOwnAndLeadToQuit) {
  dense::Config config;
  util::ByteSet quit;
  quit.add('b');
  quit.add('c');
  quit.add('z');
  config.set_quitset(quit);
  const DFA dfa = must_build({"[a-z]+"}, config);
  const util::ByteClasses& classes = dfa.byte_classes();
  // Compares the 256 by 256 pairs of bytes. Two quit bytes may share a class, as may two ordinary
  // ones; a class that mixes the two kinds fails.
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned c = 0; c < 256; ++c) {
      if (classes.get(static_cast<std::uint8_t>(b)) != classes.get(static_cast<std::uint8_t>(c))) continue;
      EXPECT_EQ(quit.contains(static_cast<std::uint8_t>(b)), quit.contains(static_cast<std::uint8_t>(c)))
          << "bytes " << b << " and " << c << " share a class";
    }
  }
  // Starts at 2 because index 0 is the dead state and index 1 the quit state. IDs are
  // premultiplied, so an index becomes an ID by shifting it left by `stride2`: with a stride of 4,
  // index 3 is ID 12.
  for (std::size_t index = 2; index < dfa.state_len(); ++index) {
    const StateID id = StateID::new_unchecked(index << dfa.stride2());
    for (std::uint8_t byte : {'b', 'c', 'z'}) {
      EXPECT_EQ(dfa.next_state(id, byte), dfa.special().quit_id) << "state " << index << " byte " << byte;
    }
  }
  // The search has already passed "xxaa", a match ending at 4, when it reads the quit byte at
  // offset 4. The error wins over that match, because the DFA cannot tell whether a longer one
  // follows. The next check drops the b and gets the match.
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("xxaab"))), "error quit search after observing byte b at offset 4");
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("xxaa"))), "p0 at 4");
  // The look-behind byte is a quit byte.
  SearchInput behind("zaa");
  // The span now begins at offset 1, yet the start state is chosen by the byte before the span,
  // here the z at offset 0. The error therefore names an offset outside the span.
  behind.set_start(1);
  EXPECT_EQ(show(dense::find_fwd(dfa, behind)), "error quit search after observing byte z at offset 0");
}

// Goes through three configurations over one NFA: no quit bytes, which must be refused; the
// heuristic option, which adds the non-ASCII bytes itself; and a quit set given by hand that
// covers the same bytes.
TEST(DenseDFA, UnicodeWordBoundaryNeedsTheNonAsciiQuitBytes) {
  const nfa::thompson::NFA nfa = nfa_of({R"(\bx\b)"});
  platform::Result<DFA, BuildError> plain = build(nfa);
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().kind(), BuildError::Kind::Unsupported);
  EXPECT_EQ(plain.error().message(),
            "cannot build DFAs for regexes with Unicode word boundaries; switch to ASCII word boundaries, or "
            "heuristically enable Unicode word boundaries or use a different regex engine");

  dense::Config heuristic;
  heuristic.set_unicode_word_boundary(true);
  platform::Result<DFA, BuildError> quitting = build(nfa, heuristic);
  ASSERT_TRUE(quitting.ok());
  // The option must put the whole range 0x80 to 0xFF into the quit set. A byte left out would let
  // the DFA settle a word boundary beside a character that it has not decoded.
  for (unsigned b = 0x80; b <= 0xFF; ++b) EXPECT_TRUE(quitting.value().quitset().contains(static_cast<std::uint8_t>(b)));
  // Pure ASCII input gets a definite answer: the x at offset 1 has a space on both sides, so the
  // match ends at 2.
  EXPECT_EQ(show(dense::find_fwd(quitting.value(), SearchInput(" x "))), "p0 at 2");
  // After the space at offset 0 comes the first byte of a two-byte letter. The search stops there
  // with an error instead of guessing whether a boundary lies before the x.
  EXPECT_EQ(show(dense::find_fwd(quitting.value(), SearchInput(" \xC3\xA9x"))),
            "error quit search after observing byte \\xC3 at offset 1");

  // The heuristic option stays off here, which shows that the build depends on which bytes quit
  // and not on how they were asked for.
  dense::Config given;
  util::ByteSet high;
  high.add_all(0x80, 0xFF);
  given.set_quitset(high);
  EXPECT_TRUE(build(nfa, given).ok());
}

// The start table holds groups of six entries, one for each kind of look-behind: the unanchored
// group at 0 to 5, the anchored group at 6 to 11, and then one group per pattern if those were
// requested. A search whose group was not built must give an error and not a plain "none".
TEST(DenseDFA, StartGroupsFollowTheStartSupport) {
  dense::Config unanchored;
  unanchored.set_starts(StartSupport::Unanchored);
  const DFA dfa = must_build({"ab"}, unanchored);
  SearchInput anchored("ab");
  anchored.set_anchored(AnchoredMode::yes());
  EXPECT_EQ(show(dense::find_fwd(dfa, anchored)), "error anchored searches are not supported or enabled");
  anchored.set_anchored(AnchoredMode::pattern(PatternID::zero()));
  EXPECT_EQ(show(dense::find_fwd(dfa, anchored)),
            "error anchored searches for a specific pattern (0) are not supported or enabled");
  // The anchored group keeps its place in the table even when it is not built. Its entries hold ID
  // zero, the dead state, so the layout is the same for each kind of start support.
  for (std::size_t i = 6; i < 12; ++i) EXPECT_EQ(dfa.start_table()[i], StateID::zero());

  dense::Config anchored_only;
  anchored_only.set_starts(StartSupport::Anchored).set_starts_for_each_pattern(true);
  const DFA per_pattern = must_build({"ab", "b"}, anchored_only);
  // The pattern "ab" does occur in this haystack, so the error comes from the missing unanchored
  // group and not from a failed search.
  EXPECT_EQ(show(dense::find_fwd(per_pattern, SearchInput("ab"))),
            "error unanchored searches are not supported or enabled");
  SearchInput second("b");
  second.set_anchored(AnchoredMode::pattern(PatternID::new_unchecked(1)));
  // Pattern 1 is "b", which matches the whole one-byte haystack and so ends at 1.
  EXPECT_EQ(show(dense::find_fwd(per_pattern, second)), "p1 at 1");
  // A pattern beyond the count starts in the dead state.
  second.set_anchored(AnchoredMode::pattern(PatternID::new_unchecked(2)));
  // Two patterns have the IDs 0 and 1, so 2 is out of range. This is no error: the search begins
  // in the dead state and finds nothing, and the next check looks at that start state directly.
  EXPECT_EQ(show(dense::find_fwd(per_pattern, second)), "none");
  EXPECT_EQ(per_pattern.start_state_forward(second).value(), StateID::zero());
}

// A universal start exists when the byte before the search cannot change the start state. "a+b"
// opens with no assertion, so its six unanchored entries must agree, while "^a" and "\b" both
// depend on what comes before the span and must report no universal start.
TEST(DenseDFA, UniversalStartWithoutPrefixAssertions) {
  const DFA plain = must_build({"a+b"});
  ASSERT_TRUE(plain.universal_start_unanchored());
  ASSERT_TRUE(plain.universal_start_anchored());
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(plain.start_table()[k], *plain.universal_start_unanchored());
  const DFA anchored = must_build({"^a"});
  EXPECT_FALSE(anchored.universal_start_unanchored());
  const DFA word = must_build({"(?-u)\\ba"});
  EXPECT_FALSE(word.universal_start_unanchored());
}

// By default the start range is left empty, with both bounds at zero, so start states count as
// ordinary ones. With specialisation on, the range must contain the unanchored start at table
// entry 0, and `max` must reach at least to the end of that range.
TEST(DenseDFA, StartStatesAreSpecialOnlyWhenAsked) {
  const DFA plain = must_build({"(?-u)[a-z]+ing"});
  EXPECT_EQ(plain.special().min_start, StateID::zero());
  EXPECT_EQ(plain.special().max_start, StateID::zero());
  dense::Config special;
  special.set_specialize_start_states(true);
  const DFA kept = must_build({"(?-u)[a-z]+ing"}, special);
  EXPECT_TRUE(kept.special().starts());
  EXPECT_TRUE(kept.is_start_state(kept.start_table()[0]));
  EXPECT_GE(kept.special().max, kept.special().max_start);
}

// Two limits apply to a build, one on the finished tables and one on the memory used while
// determinising. Each has an error kind of its own, and the zero cases pin both the kind and the
// limit that it reports.
TEST(DenseDFA, SizeLimits) {
  const nfa::thompson::NFA nfa = nfa_of({"(?-u)[a-z]+ing"});
  dense::Config zero_dfa;
  zero_dfa.set_dfa_size_limit(0);
  platform::Result<DFA, BuildError> a = build(nfa, zero_dfa);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().debug(), "BuildError { kind: DFAExceededSizeLimit { limit: 0 } }");
  dense::Config zero_det;
  zero_det.set_determinize_size_limit(0);
  platform::Result<DFA, BuildError> b = build(nfa, zero_det);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().debug(), "BuildError { kind: DeterminizeExceededSizeLimit { limit: 0 } }");

  // The table only grows while determinising, so its final size (before the
  // spare capacity is released) bounds the limit from both sides.
  const DFA full = must_build({"(?-u)[a-z]+ing"});
  // Measures a DFA built without limits, so the bounds below follow the real table size and need
  // no fixed numbers that a change of layout would break.
  const std::size_t size = full.memory_usage();
  dense::Config at;
  at.set_dfa_size_limit(size);
  EXPECT_TRUE(build(nfa, at).ok()) << "limit " << size;
  dense::Config below;
  below.set_dfa_size_limit(size - 4 * full.stride() - 1);
  platform::Result<DFA, BuildError> c = build(nfa, below);
  ASSERT_FALSE(c.ok()) << "limit " << size - 1;
  EXPECT_EQ(c.error().kind(), BuildError::Kind::DFAExceededSizeLimit);
  dense::Config ample;
  // 1 << 20 is room enough for this small pattern, and 64 below is not. The non-zero failure shows
  // that the limit is held against real use and is not just a special case for zero.
  ample.set_determinize_size_limit(1 << 20);
  EXPECT_TRUE(build(nfa, ample).ok());
  dense::Config tight;
  tight.set_determinize_size_limit(64);
  platform::Result<DFA, BuildError> d = build(nfa, tight);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().kind(), BuildError::Kind::DeterminizeExceededSizeLimit);
}

// The needles of the anchored start state of a pattern that loops on its
// first class, or none when that state is not accelerated.
std::string start_needles(const std::string& pattern) {
  dense::Config config;
  // With anchored starts alone, the state looked up below stands for the pattern's own beginning,
  // free of the loop that an unanchored search runs in front of it.
  config.set_starts(StartSupport::Anchored);
  const DFA dfa = must_build({pattern}, config);
  // The anchored group begins at entry 6, after the six unanchored ones; `Text` picks the entry
  // for a search at the very start of the haystack.
  const StateID start = dfa.start_table()[6 + static_cast<std::size_t>(StartKind::Text)];
  if (!dfa.is_accel_state(start)) return "none";
  std::string out;
  for (std::uint8_t b : dfa.accelerator(start)) out += static_cast<char>(b);
  return out;
}

// A state qualifies if it stays in place on all but one to three bytes, none of them a space. The
// limit counts bytes and not classes: in the first case a, b and c can share one class and still
// make three needles.
TEST(DenseDFA, WhichStatesAreAccelerated) {
  struct Case {
    const char* pattern;
    const char* needles;
  };
  // In "[^cab]*x" the state dies on a, b and c and moves on at x, which makes four bytes and is
  // one too many. In "[^ a]*[ a]" two needles would fit, but one of them is the space, so the
  // whole state is declined and not merely that needle.
  const Case cases[] = {
      {"(?s-u)[^abc]*[abc]", "abc"},  // three escapes, in byte order
      {"(?s-u)[^cab]*x", "none"},     // dying on a, b and c counts as leaving
      {"(?s-u)[^abcd]*[abcd]", "none"},
      {"(?s-u)[^ ]*[ ]", "none"},     // the space is never a needle
      {"(?s-u)[^ a]*[ a]", "none"},
      {"(?s-u)[^x]*x", "x"},          // the end-of-input transition does not count
  };
  for (const Case& c : cases) EXPECT_EQ(start_needles(c.pattern), c.needles) << c.pattern;
}

// Runs patterns with accelerated match, start and ordinary states, with start states specialised
// and not, because the two renumberings have to place these kinds next to each other for one range
// to cover them.
TEST(DenseDFA, AcceleratedStatesFormOneRange) {
  for (const char* pattern : {"(?-u)[a-z]+ing", "(?s-u)a[^x]*x[^y]*y", "(?s-u)(?:[^\n]*\n)+", "(?-u)\\w+ \\d+"}) {
    for (bool specialize : {false, true}) {
      dense::Config config;
      config.set_specialize_start_states(specialize);
      const DFA dfa = must_build({pattern}, config);
      const Special& s = dfa.special();
      // Nothing to check without accelerated states; the bounds of the range would then be
      // meaningless for the walk below.
      if (!s.accels()) continue;
      // Steps by one stride through the range. A gap left by a wrong swap shows up as an ID that
      // is not accelerated or that has no needles.
      for (std::size_t id = s.min_accel.as_usize(); id <= s.max_accel.as_usize(); id += dfa.stride()) {
        EXPECT_TRUE(dfa.is_accel_state(StateID::new_unchecked(id)));
        EXPECT_FALSE(dfa.accelerator(StateID::new_unchecked(id)).empty());
      }
      // `max` has to cover the accelerated range too, which can end beyond the match and start
      // states.
      EXPECT_GE(s.max, s.max_accel) << pattern;
      // Accelerated match states are the last match states.
      if (s.matches() && s.min_accel <= s.max_match) {
        // A range that begins at or before the last match state must begin inside the match range,
        // not ahead of it.
        EXPECT_GE(s.min_accel, s.min_match);
      }

      // The same configuration with acceleration off. Acceleration just swaps states and rewrites
      // their transitions, so the number of states must not change.
      dense::Config off = config;
      off.set_accelerate(false);
      const DFA plain = must_build({pattern}, off);
      EXPECT_EQ(plain.state_len(), dfa.state_len()) << pattern;
      EXPECT_FALSE(plain.special().accels());
      if (specialize) {
        // The start range keeps its size.
        EXPECT_EQ(s.max_start.as_usize() - s.min_start.as_usize(),
                  plain.special().max_start.as_usize() - plain.special().min_start.as_usize())
            << pattern;
      }
    }
  }
}

// Here the first state leaves on the thirteen letters a to m and dies on the other bytes, so it
// stays in place on none. With no state that qualifies, `accelerate` returns before it swaps or
// rewrites anything, and the two dumps must be identical.
TEST(DenseDFA, NoAcceleratedStateLeavesTheDFAUnchanged) {
  dense::Config off;
  off.set_accelerate(false);
  off.set_starts(StartSupport::Anchored);
  dense::Config on_config;
  on_config.set_starts(StartSupport::Anchored);
  const DFA plain = must_build({"(?-u)[a-m][n-z]"}, off);
  const DFA on = must_build({"(?-u)[a-m][n-z]"}, on_config);
  EXPECT_EQ(plain.debug(), on.debug());
  // An accelerator table without entries still takes up one word.
  EXPECT_EQ(on.accelerators().words().size(), 1u);
}

TEST(DenseDFA, ForwardSkipStaysInsideTheSpan) {
  // After "a" the DFA loops until "x"; "x" lies only after the span end.
  const DFA dfa = must_build({"(?s-u)a[^x]*x"});
  // Guards the test itself: without an accelerated state the searches below would pass without a
  // skip being taken.
  ASSERT_TRUE(dfa.special().accels());
  SearchInput input("a....x");
  // The x sits at offset 5 and the span ends at 4. A skip that scanned on to the end of the
  // haystack would find the x and report a match outside the span.
  input.set_span({0, 4});
  EXPECT_EQ(show(dense::find_fwd(dfa, input)), "none");
  input.set_span({0, 5});  // the byte at the span end confirms nothing
  EXPECT_EQ(show(dense::find_fwd(dfa, input)), "none");
  // The span now takes in the x. Its match shows one step late, at the end of input, and so ends
  // at 6.
  input.set_span({0, 6});
  EXPECT_EQ(show(dense::find_fwd(dfa, input)), "p0 at 6");
  // An accelerated match state ends at the span end, found there.
  const DFA tail = must_build({"(?s-u)a[^x]*"});
  SearchInput t("a....x");
  // The loop state is itself a match state here, so a skip that meets no needle must still report
  // the span end, 4, as the match end.
  t.set_span({0, 4});
  EXPECT_EQ(show(dense::find_fwd(tail, t)), "p0 at 4");
  // With the x inside the span, the skip stops at it and the match ends just before it, at 5.
  t.set_span({0, 6});
  EXPECT_EQ(show(dense::find_fwd(tail, t)), "p0 at 5");
}

// Mirrors the forward test. The search runs down from the span end, so a skip must stop at the
// span start and not run on to the bytes before it.
TEST(DenseDFA, ReverseSkipStaysInsideTheSpan) {
  // Reversed, the DFA loops in one state until it sees "a"; the only "a"
  // of the haystack lies before the span.
  dense::Config reverse;
  // A reverse search is anchored at the known match end. `MatchKind::All` keeps a shorter match
  // from cutting the walk off, so the walk can go on to the furthest start.
  reverse.set_starts(StartSupport::Anchored).set_match_kind(util::MatchKind::All);
  const DFA dfa = must_build({"(?s-u)a[^a]*z"}, reverse, true);
  ASSERT_TRUE(dfa.special().accels());
  SearchInput input("xa....z");
  input.set_anchored(AnchoredMode::yes());
  // In "xa....z" the a is at offset 1, two places before this span. A backward scan without a
  // lower bound would find it.
  input.set_span({3, 7});
  EXPECT_EQ(show(dense::find_rev(dfa, input)), "none");
  // The a is now the first byte of the span, the last place where the skip may find its needle,
  // and so the match starts at 1.
  input.set_span({1, 7});
  EXPECT_EQ(show(dense::find_rev(dfa, input)), "p0 at 1");
  // The a lies directly before the span. The search may look at that byte for context, but it must
  // not count as part of the match.
  input.set_span({2, 7});
  EXPECT_EQ(show(dense::find_rev(dfa, input)), "none");
  // From the start of the haystack, with no needle at all.
  SearchInput none("....z");
  none.set_anchored(AnchoredMode::yes());
  EXPECT_EQ(show(dense::find_rev(dfa, none)), "none");
  // A reverse match state that loops reports the span start.
  const DFA tail = must_build({"(?s-u)[^a]*z"}, reverse, true);
  SearchInput t("a....z");
  t.set_anchored(AnchoredMode::yes());
  // The z is at offset 5, and the bytes from 4 down to 2 keep the search in its match state, so
  // the span start, 2, is the answer.
  t.set_span({2, 6});
  EXPECT_EQ(show(dense::find_rev(tail, t)), "p0 at 2");
  // With the whole haystack in the span, the a at offset 0 stops the loop and the match starts
  // just after it, at 1.
  t.set_span({0, 6});
  EXPECT_EQ(show(dense::find_rev(tail, t)), "p0 at 1");
}

TEST(DenseDFA, WordByteLineTerminatorStartsAfterAWordByte) {
  // With the terminator "a", a search starting after an "a" has a word byte
  // before it, so \b does not hold before the "x".
  const nfa::thompson::NFA nfa = nfa_of({"(?-u)\\bx"}, false, 'a');
  const DFA dfa = must_build({"(?-u)\\bx"}, {}, false, 'a');
  SearchInput input("ax");
  // The search starts at the x, with the terminator "a" as the byte before it.
  input.set_start(1);
  EXPECT_EQ(show(dense::find_fwd(dfa, input)), "none");
  // The PikeVM runs the same NFA over the same input, so the expected "none" is confirmed by a
  // second engine and does not rest on the DFA alone.
  nfa::PikeVM vm(nfa::pikevm::Config(), nfa);
  nfa::pikevm::Cache cache = vm.create_cache();
  EXPECT_FALSE(vm.find_slots(cache, input, {}));
  SearchInput after_space(" x");
  // With a space before the x the boundary does hold, so the earlier "none" is due to the byte
  // before the span and not to the pattern.
  after_space.set_start(1);
  EXPECT_EQ(show(dense::find_fwd(dfa, after_space)), "p0 at 2");
  // The terminator's own start entry differs from the non-word one.
  EXPECT_NE(dfa.start_table()[static_cast<std::size_t>(StartKind::CustomLineTerminator)],
            dfa.start_table()[static_cast<std::size_t>(StartKind::NonWordByte)]);
}

// In "xab" pattern a ends at 2, and ab and b both end at 3, while z does not occur. The set must
// hold 0, 1 and 2, although a leftmost search would report a single pattern.
TEST(DenseDFA, OverlappingAndPatternSets) {
  dense::Config all;
  all.set_match_kind(util::MatchKind::All);
  const DFA dfa = must_build({"a", "ab", "b", "z"}, all);
  util::PatternSet set(4);
  ASSERT_TRUE(dfa.which_overlapping_matches(SearchInput("xab"), set).ok());
  std::vector<std::size_t> found;
  for (PatternID p : set.iter()) found.push_back(p.as_usize());
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 1, 2}));
  util::PatternSet first(4);
  SearchInput earliest("xab");
  // Earliest mode stops after the first insert, so the set holds one pattern however many others
  // match later.
  earliest.set_earliest(true);
  ASSERT_TRUE(dfa.which_overlapping_matches(earliest, first).ok());
  EXPECT_EQ(first.len(), 1u);

  // Every match, position by position.
  OverlappingSearchState state;
  // Calls the step function directly, with one state for the whole loop. "p1@2" and "p2@2" end at
  // the same offset, so the state has to remember which patterns of a position it has already
  // given out, and not just the position. The loop ends when a step leaves no match in the state.
  std::vector<std::string> seen;
  SearchInput input("ab");
  while (true) {
    ASSERT_TRUE(dense::find_overlapping_fwd(dfa, input, state).ok());
    if (!state.current_match) break;
    seen.push_back("p" + std::to_string(state.current_match->pattern.as_usize()) + "@" +
                   std::to_string(state.current_match->offset));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"p0@1", "p1@2", "p2@2"}));
}

// With the span {0, 0} there is nothing to read backwards, so the start state and the end of input
// decide alone. "a*" matches the empty string at 0; "a+" needs a byte, and the a's of the haystack
// lie after the span, where they must not be used.
TEST(DenseDFA, ReverseEmptySpanAtZero) {
  dense::Config reverse;
  reverse.set_starts(StartSupport::Anchored).set_match_kind(util::MatchKind::All);
  const DFA empty = must_build({"a*"}, reverse, true);
  const DFA nonempty = must_build({"a+"}, reverse, true);
  SearchInput input("aa");
  input.set_anchored(AnchoredMode::yes());
  input.set_span({0, 0});
  EXPECT_EQ(show(dense::find_rev(empty, input)), "p0 at 0");
  EXPECT_EQ(show(dense::find_rev(nonempty, input)), "none");
}

TEST(DenseDFA, PrefilterIsNotConsultedAfterAMatch) {
  const std::vector<syntax::hir::Hir> hirs = testing::hirs_of({"(?-u)ab+"});
  // The NFA and the prefilter are made from the same parsed patterns, so the prefilter's
  // candidates belong to what the DFA searches for.
  const nfa::thompson::NFA nfa = *testing::nfa_of(hirs, false);
  dense::Config config;
  config.set_prefilter(nfa::testing::prefilter_of(util::MatchKind::LeftmostFirst, hirs))
      .set_specialize_start_states(true);
  // Without a prefilter the two searches below would pass and show nothing.
  ASSERT_TRUE(config.get_prefilter());
  const DFA dfa = std::move(build(nfa, config)).value();
  // The first match covers offsets 2 to 6 and another candidate begins at 7. A jump to that
  // candidate after the first match was seen would give the end 9 instead of 6.
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("xxabbbxab"))), "p0 at 6");
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("xxxxx"))), "none");
}

// The pattern splits the bytes into three classes, below a, a itself and above a; with the end of
// input that fills a stride of 4. State 3 is the unanchored start, which leaves on class 1 alone
// and is therefore marked "A". States 5 and 6 go to match state 2 on whatever comes next, which is
// the one-step delay of matches. Transitions to the dead state are not printed, so state 2 has an
// empty row.
TEST(DenseDFA, DumpOfOnePattern) {
  const DFA dfa = must_build({"(?-u)a"});
  EXPECT_EQ(dfa.debug(),
            "dense::DFA(\n"
            "D 000000: \n"
            "Q 000001: \n"
            " *000002: \n"
            "A 000003: \\x00 => 3, \\x01 => 6, \\x02 => 3\n"
            "  000004: \\x01 => 5\n"
            "  000005: \\x00-\\x02 => 2, EOI => 2\n"
            "  000006: \\x00-\\x02 => 2, EOI => 2\n"
            "\n"
            "START-GROUP(unanchored)\n"
            "  NonWordByte => 000003\n"
            "  WordByte => 000003\n"
            "  Text => 000003\n"
            "  LineLF => 000003\n"
            "  LineCR => 000003\n"
            "  CustomLineTerminator => 000003\n"
            "START-GROUP(anchored)\n"
            "  NonWordByte => 000004\n"
            "  WordByte => 000004\n"
            "  Text => 000004\n"
            "  LineLF => 000004\n"
            "  LineCR => 000004\n"
            "  CustomLineTerminator => 000004\n"
            "state length: 7\n"
            "pattern length: 1\n"
            "flags: Flags { has_empty: false, is_utf8: true, is_always_start_anchored: false }\n"
            ")\n");
  // The alternate form numbers states by their premultiplied IDs.
  EXPECT_EQ(dfa.debug(true),
            "dense::DFA(\n"
            "D 000000: \n"
            "Q 000004: \n"
            " *000008: \n"
            "A 000012: \\x00 => 12, \\x01 => 24, \\x02 => 12\n"
            "  000016: \\x01 => 20\n"
            "  000020: \\x00-\\x02 => 8, EOI => 8\n"
            "  000024: \\x00-\\x02 => 8, EOI => 8\n"
            "\n"
            "START-GROUP(unanchored)\n"
            "  NonWordByte => 000012\n"
            "  WordByte => 000012\n"
            "  Text => 000012\n"
            "  LineLF => 000012\n"
            "  LineCR => 000012\n"
            "  CustomLineTerminator => 000012\n"
            "START-GROUP(anchored)\n"
            "  NonWordByte => 000016\n"
            "  WordByte => 000016\n"
            "  Text => 000016\n"
            "  LineLF => 000016\n"
            "  LineCR => 000016\n"
            "  CustomLineTerminator => 000016\n"
            "state length: 7\n"
            "pattern length: 1\n"
            "flags: Flags { has_empty: false, is_utf8: true, is_always_start_anchored: false }\n"
            ")\n");
}

// The dump shows the order the renumberings produce: dead, quit, match states 2 to 11, start
// states 12 to 15, then the rest. State 12 is both a start and accelerated, so it comes first in
// the start range. States 7 and 10 have the same transitions but move to 12 instead of looping, so
// they are not accelerated.
TEST(DenseDFA, DumpOfSeveralPatterns) {
  dense::Config config;
  config.set_starts_for_each_pattern(true).set_match_kind(util::MatchKind::All).set_specialize_start_states(true);
  // As a trace of pattern 1 alone over "ab": its start 13 goes to 18 on a, 18 goes to match state
  // 3 on b, which is the match "a" ending at 1, and 3 goes to match state 2 at the end of input,
  // which is "ab" ending at 2. With two patterns the dump also lists which of them each match
  // state reports, a section that the one-pattern dump does not have.
  const DFA dfa = must_build({"(?-u)a", "(?-u)ab?"}, config);
  EXPECT_EQ(dfa.debug(),
            "dense::DFA(\n"
            "D 000000: \n"
            "Q 000001: \n"
            " *000002: \n"
            " *000003: \\x00-\\x03 => 2, EOI => 2\n"
            " *000004: \n"
            " *000005: \n"
            " *000006: \\x00-\\x03 => 2, EOI => 2\n"
            " *000007: \\x00 => 12, \\x01 => 16, \\x02-\\x03 => 12\n"
            " *000008: \\x00 => 7, \\x01 => 8, \\x02 => 9, \\x03 => 7, EOI => 5\n"
            " *000009: \\x00 => 10, \\x01 => 11, \\x02-\\x03 => 10, EOI => 2\n"
            " *000010: \\x00 => 12, \\x01 => 16, \\x02-\\x03 => 12\n"
            " *000011: \\x00 => 7, \\x01 => 8, \\x02 => 9, \\x03 => 7, EOI => 5\n"
            "A>000012: \\x00 => 12, \\x01 => 16, \\x02-\\x03 => 12\n"
            " >000013: \\x01 => 18\n"
            " >000014: \\x01 => 19\n"
            " >000015: \\x01 => 17\n"
            "  000016: \\x00 => 7, \\x01 => 8, \\x02 => 9, \\x03 => 7, EOI => 5\n"
            "  000017: \\x00-\\x03 => 4, EOI => 4\n"
            "  000018: \\x00-\\x01 => 2, \\x02 => 3, \\x03 => 2, EOI => 2\n"
            "  000019: \\x00-\\x01 => 5, \\x02 => 6, \\x03 => 5, EOI => 5\n"
            "\n"
            "START-GROUP(unanchored)\n"
            "  NonWordByte => 000012\n"
            "  WordByte => 000012\n"
            "  Text => 000012\n"
            "  LineLF => 000012\n"
            "  LineCR => 000012\n"
            "  CustomLineTerminator => 000012\n"
            "START-GROUP(anchored)\n"
            "  NonWordByte => 000014\n"
            "  WordByte => 000014\n"
            "  Text => 000014\n"
            "  LineLF => 000014\n"
            "  LineCR => 000014\n"
            "  CustomLineTerminator => 000014\n"
            "START_GROUP(pattern: PatternID(0))\n"
            "  NonWordByte => 000015\n"
            "  WordByte => 000015\n"
            "  Text => 000015\n"
            "  LineLF => 000015\n"
            "  LineCR => 000015\n"
            "  CustomLineTerminator => 000015\n"
            "START_GROUP(pattern: PatternID(1))\n"
            "  NonWordByte => 000013\n"
            "  WordByte => 000013\n"
            "  Text => 000013\n"
            "  LineLF => 000013\n"
            "  LineCR => 000013\n"
            "  CustomLineTerminator => 000013\n"
            "\n"
            "MATCH(000002): PatternID(1)\n"
            "MATCH(000003): PatternID(1)\n"
            "MATCH(000004): PatternID(0)\n"
            "MATCH(000005): PatternID(0), PatternID(1)\n"
            "MATCH(000006): PatternID(0), PatternID(1)\n"
            "MATCH(000007): PatternID(0), PatternID(1)\n"
            "MATCH(000008): PatternID(0), PatternID(1)\n"
            "MATCH(000009): PatternID(0), PatternID(1)\n"
            "MATCH(000010): PatternID(1)\n"
            "MATCH(000011): PatternID(1)\n"
            "state length: 20\n"
            "pattern length: 2\n"
            "flags: Flags { has_empty: false, is_utf8: true, is_always_start_anchored: false }\n"
            ")\n");
}

}  // namespace
}  // namespace zk::regex::dfa
