// Determinisation held to exact key bytes: the dead key, pattern lists,
// varints, the leftmost-first drop after a match, the line-anchor and
// half-CRLF look-behind, and start kinds. Keys are compared byte for byte
// with keys written out by hand from the NFA's state IDs, so a change in the
// layout or in the closure order shows as a difference in bytes.
#include "regex/dfa/determinize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "regex/dfa/overlapping.h"
#include "regex/nfa/test_support.h"

namespace zk::regex::dfa {
namespace {

using nfa::thompson::NFA;
using nfa::thompson::State;
using nfa::thompson::StateKind;
using syntax::hir::Look;
using util::InputUnit;
using util::MatchKind;

using Bytes = std::vector<std::uint8_t>;

NFA compile(const std::string& pattern, bool reverse = false, std::uint8_t terminator = '\n') {
  nfa::thompson::Config config;
  util::LookMatcher looks;
  looks.set_line_terminator(terminator);
  config.set_reverse(reverse).set_look_matcher(looks);
  if (reverse) config.set_which_captures(nfa::thompson::CaptureSelection::None);
  return nfa::thompson::testing::compile({nfa::thompson::testing::hir_of(pattern)}, config);
}

// A key written out: flags, both look sets, an optional pattern list and the
// NFA state IDs (as varints of their differences).
Bytes key(std::uint8_t flags, LookSet have, LookSet need, const std::vector<std::uint32_t>& patterns,
          const std::vector<std::uint32_t>& ids) {
  Bytes out{flags};
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  u32(have.bits());
  u32(need.bits());
  if (!patterns.empty()) {
    u32(static_cast<std::uint32_t>(patterns.size()));
    for (std::uint32_t p : patterns) u32(p);
  }
  std::uint32_t previous = 0;
  for (std::uint32_t id : ids) {
    write_zigzag_varint(out, static_cast<std::int32_t>(id - previous));
    previous = id;
  }
  return out;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  return out;
}

// The engine-side scratch space of one determinisation.
struct Scratch {
  explicit Scratch(const NFA& nfa) : sets(nfa.states_len()) {}
  util::SparseSets sets;
  std::vector<StateID> stack;
  DeterminizedStateBuilder builder;

  DeterminizedState start(const NFA& nfa, StateID from, StartKind kind) {
    start_state_key(nfa, from, kind, sets, stack, builder);
    DeterminizedState out = builder.to_state();
    builder.clear();
    return out;
  }
  DeterminizedState next(const NFA& nfa, const DeterminizedState& from, InputUnit unit,
                         MatchKind kind = MatchKind::LeftmostFirst) {
    next_state_key(nfa, kind, sets, stack, from, unit, builder);
    DeterminizedState out = builder.to_state();
    builder.clear();
    return out;
  }
};

// The IDs of the NFA states of one kind, in ID order.
std::vector<std::uint32_t> ids_of(const NFA& nfa, StateKind kind) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < nfa.states_len(); ++i) {
    if (nfa.states()[i].kind() == kind) out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

std::vector<std::uint32_t> ids_in(const DeterminizedState& key) {
  std::vector<std::uint32_t> out;
  key.nfa_state_ids([&](StateID id) { out.push_back(id.as_u32()); });
  return out;
}

TEST(StateKey, DeadKeyIsNineZeroBytes) {
  EXPECT_EQ(hex(DeterminizedState::dead().bytes()), hex(Bytes(9, 0)));
  EXPECT_FALSE(DeterminizedState::dead().is_match());
  EXPECT_FALSE(DeterminizedState::dead().match_pattern_ids().has_value());
}

TEST(StateKey, PatternLists) {
  struct Row {
    const char* name;
    std::vector<std::uint32_t> added;
    Bytes expected;
    std::vector<std::uint32_t> ids;
  };
  const std::vector<Row> rows = {
      {"none", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"zero alone", {0}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0}, {0}},
      {"zero then three", {0, 3}, {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}, {0, 3}},
      {"three alone", {3}, {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}, {3}},
      {"three then 258", {3, 258}, {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 2, 1, 0, 0}, {3, 258}},
  };
  for (const Row& row : rows) {
    DeterminizedStateBuilder builder;
    builder.into_matches();
    for (std::uint32_t p : row.added) builder.add_match_pattern_id(PatternID::new_unchecked(p));
    builder.close_match_pattern_ids();
    EXPECT_EQ(hex(builder.bytes()), hex(row.expected)) << row.name;
    const DeterminizedState state = builder.to_state();
    std::vector<std::uint32_t> got;
    if (auto ids = state.match_pattern_ids()) {
      for (PatternID p : *ids) got.push_back(p.as_u32());
    }
    EXPECT_EQ(got, row.ids) << row.name;
    EXPECT_EQ(state.match_pattern_len(), row.ids.size()) << row.name;
    // NFA IDs after a pattern list decode from after it.
    builder.clear();
    builder.into_matches();
    for (std::uint32_t p : row.added) builder.add_match_pattern_id(PatternID::new_unchecked(p));
    builder.close_match_pattern_ids();
    builder.add_nfa_state_id(StateID::new_unchecked(5));
    EXPECT_EQ(ids_in(builder.to_state()), std::vector<std::uint32_t>{5}) << row.name;
  }
}

TEST(StateKey, Varints) {
  struct Row {
    std::vector<std::uint32_t> ids;
    Bytes varints;
  };
  const std::vector<Row> rows = {
      {{7, 5}, {0x0E, 0x03}},
      {{0}, {0x00}},
      {{63, 64}, {0x7E, 0x02}},
      {{64}, {0x80, 0x01}},
      {{300, 0}, {0xD8, 0x04, 0xD7, 0x04}},
      {{0x7FFFFFFE, 0}, {0xFC, 0xFF, 0xFF, 0xFF, 0x0F, 0xFB, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const Row& row : rows) {
    DeterminizedStateBuilder builder;
    builder.into_matches();
    builder.close_match_pattern_ids();
    for (std::uint32_t id : row.ids) builder.add_nfa_state_id(StateID::new_unchecked(id));
    Bytes expected(9, 0);
    expected.insert(expected.end(), row.varints.begin(), row.varints.end());
    EXPECT_EQ(hex(builder.bytes()), hex(expected)) << "ids " << row.ids.front();
    EXPECT_EQ(ids_in(builder.to_state()), row.ids);
  }
  // A varint cut short reads as nothing.
  const Bytes cut = {0x80, 0x80};
  EXPECT_EQ(read_zigzag_varint(cut).len, 0u);
}

TEST(StateKey, BuilderKeepsItsCapacityAcrossKeys) {
  DeterminizedStateBuilder builder;
  builder.reserve(64);
  const std::size_t capacity = builder.capacity();
  builder.into_matches();
  builder.close_match_pattern_ids();
  builder.add_nfa_state_id(StateID::new_unchecked(3));
  builder.clear();
  EXPECT_EQ(builder.capacity(), capacity);
  EXPECT_EQ(builder.phase(), DeterminizedStateBuilder::Phase::Empty);
  EXPECT_TRUE(builder.bytes().empty());
}

TEST(StateKey, SameMembersInAnotherOrderAreAnotherKey) {
  const NFA nfa = compile("a|b");
  util::SparseSet forward(nfa.states_len());
  util::SparseSet backward(nfa.states_len());
  const std::vector<std::uint32_t> bytes = ids_of(nfa, StateKind::ByteRange);
  ASSERT_GE(bytes.size(), 2u);
  forward.insert(StateID::new_unchecked(bytes[0]));
  forward.insert(StateID::new_unchecked(bytes[1]));
  backward.insert(StateID::new_unchecked(bytes[1]));
  backward.insert(StateID::new_unchecked(bytes[0]));
  DeterminizedStateBuilder one;
  DeterminizedStateBuilder two;
  for (auto* b : {&one, &two}) {
    b->into_matches();
    b->close_match_pattern_ids();
  }
  add_nfa_states(nfa, forward, one);
  add_nfa_states(nfa, backward, two);
  EXPECT_NE(hex(one.bytes()), hex(two.bytes()));
}

// A transition that keeps no NFA state and records no match is the dead key;
// the end of input after a Match state gives a bare match key.
TEST(Determinize, DeadAndBareMatchKeys) {
  const NFA nfa = compile("a");
  Scratch s(nfa);
  const DeterminizedState start = s.start(nfa, nfa.anchored_start(), StartKind::Text);
  EXPECT_FALSE(start.is_match());
  EXPECT_EQ(hex(s.next(nfa, start, InputUnit::from_u8('b')).bytes()), hex(Bytes(9, 0)));
  const DeterminizedState after_a = s.next(nfa, start, InputUnit::from_u8('a'));
  EXPECT_FALSE(after_a.is_match());
  EXPECT_EQ(hex(after_a.bytes()), hex(key(0, {}, {}, {}, ids_of(nfa, StateKind::Match))));
  const DeterminizedState done = s.next(nfa, after_a, nfa.byte_classes().eoi());
  EXPECT_EQ(hex(done.bytes()), hex(key(0x01, {}, {}, {}, {})));
}

// A start key never matches, even for a pattern matching the empty string.
TEST(Determinize, StartKeysNeverMatch) {
  const NFA nfa = compile("(?:)");
  Scratch s(nfa);
  for (StartKind kind : {StartKind::NonWordByte, StartKind::WordByte, StartKind::Text, StartKind::LineLF,
                         StartKind::LineCR, StartKind::CustomLineTerminator}) {
    EXPECT_FALSE(s.start(nfa, nfa.unanchored_start(), kind).is_match()) << start_kind_name(kind);
  }
  const DeterminizedState start = s.start(nfa, nfa.anchored_start(), StartKind::Text);
  EXPECT_TRUE(s.next(nfa, start, InputUnit::from_u8('z')).is_match());
}

// `(?:)|a` anchored: the closure holds the Match before the state matching
// a. Leftmost-first drops the a-transition behind the match; All keeps it.
TEST(Determinize, LeftmostFirstDropsStatesAfterAMatch) {
  const NFA nfa = compile("(?:)|a");
  Scratch s(nfa);
  const DeterminizedState start = s.start(nfa, nfa.anchored_start(), StartKind::Text);
  const std::vector<std::uint32_t> matches = ids_of(nfa, StateKind::Match);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(hex(s.next(nfa, start, InputUnit::from_u8('a'), MatchKind::LeftmostFirst).bytes()),
            hex(key(0x01, {}, {}, {}, {})));
  EXPECT_EQ(hex(s.next(nfa, start, InputUnit::from_u8('a'), MatchKind::All).bytes()),
            hex(key(0x01, {}, {}, {}, matches)));
}

// `(?m)^a` forward: after \n the key has StartLF in look_have, the Look
// state with StartLF in look_need, and the closure went on through it to
// the state matching a; after another byte the closure stops at the Look
// state.
TEST(Determinize, StartLFAfterNewline) {
  const NFA nfa = compile("(?m)^a");
  Scratch s(nfa);
  const std::uint32_t look = ids_of(nfa, StateKind::Look).at(0);
  std::uint32_t a = 0;
  for (std::uint32_t id : ids_of(nfa, StateKind::ByteRange)) {
    if (nfa.states()[id].get<State::ByteRange>()->trans.start == 'a') a = id;
  }
  const DeterminizedState start = s.start(nfa, nfa.unanchored_start(), StartKind::NonWordByte);
  const DeterminizedState after_newline = s.next(nfa, start, InputUnit::from_u8('\n'));
  const LookSet start_lf = LookSet::singleton(Look::StartLF);
  EXPECT_EQ(after_newline.look_have(), start_lf);
  EXPECT_EQ(after_newline.look_need(), start_lf);
  std::vector<std::uint32_t> ids = ids_in(after_newline);
  EXPECT_NE(std::find(ids.begin(), ids.end(), look), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), a), ids.end());
  // The same key written out: the unanchored loop, then the Look state and
  // what follows it, in closure order.
  EXPECT_EQ(hex(after_newline.bytes()), hex(key(0, start_lf, start_lf, {}, ids)));

  const DeterminizedState after_x = s.next(nfa, start, InputUnit::from_u8('x'));
  EXPECT_EQ(after_x.look_have(), LookSet());
  EXPECT_EQ(after_x.look_need(), start_lf);
  ids = ids_in(after_x);
  EXPECT_NE(std::find(ids.begin(), ids.end(), look), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), a), ids.end());
}

// `(?Rm)\r$` anchored: the state entered on \r is half-CRLF; the \n after
// it does not make $ hold between \r and \n, the end of input does.
TEST(Determinize, HalfCrlf) {
  const NFA nfa = compile("(?Rm)\\r$");
  Scratch s(nfa);
  const DeterminizedState start = s.start(nfa, nfa.anchored_start(), StartKind::Text);
  const DeterminizedState after_cr = s.next(nfa, start, InputUnit::from_u8('\r'));
  const std::uint32_t look = ids_of(nfa, StateKind::Look).at(0);
  EXPECT_EQ(hex(after_cr.bytes()), hex(key(kFlagIsHalfCrlf, {}, LookSet::singleton(Look::EndCRLF), {}, {look})));
  EXPECT_EQ(hex(s.next(nfa, after_cr, InputUnit::from_u8('\n')).bytes()), hex(Bytes(9, 0)));
  EXPECT_TRUE(s.next(nfa, after_cr, nfa.byte_classes().eoi()).is_match());
  // Without the \r first, a \n does end a line.
  const NFA plain = compile("(?Rm)x$");
  Scratch p(plain);
  const DeterminizedState after_x =
      p.next(plain, p.start(plain, plain.anchored_start(), StartKind::Text), InputUnit::from_u8('x'));
  EXPECT_FALSE(after_x.is_half_crlf());
  const DeterminizedState after_lf = p.next(plain, after_x, InputUnit::from_u8('\n'));
  EXPECT_TRUE(after_lf.is_match());
}

// The look-behind of each start kind, as look_have bits and flags, for a
// pattern using every group of assertions. The reverse LineLF start adds
// StartLF only when \n is the line terminator.
TEST(Determinize, LookBehindOfStartKinds) {
  const LookSet half = LookSet().insert(Look::WordStartHalfAscii).insert(Look::WordStartHalfUnicode);
  const LookSet lf = LookSet::singleton(Look::StartLF);
  const LookSet crlf = LookSet::singleton(Look::StartCRLF);
  struct Row {
    const char* name;
    bool reverse;
    std::uint8_t terminator;
    StartKind kind;
    LookSet have;
    std::uint8_t flags;
  };
  const std::vector<Row> rows = {
      {"fwd non-word", false, '\n', StartKind::NonWordByte, half, 0},
      {"fwd word", false, '\n', StartKind::WordByte, {}, kFlagIsFromWord},
      {"fwd text", false, '\n', StartKind::Text, half.union_(lf).union_(crlf).insert(Look::Start), 0},
      {"fwd LF", false, '\n', StartKind::LineLF, half.union_(lf).union_(crlf), 0},
      {"fwd LF, terminator x", false, 'x', StartKind::LineLF, half.union_(crlf), 0},
      {"fwd CR", false, '\n', StartKind::LineCR, half, kFlagIsHalfCrlf},
      {"fwd CR, terminator CR", false, '\r', StartKind::LineCR, half.union_(lf), kFlagIsHalfCrlf},
      {"fwd custom", false, '\0', StartKind::CustomLineTerminator, half.union_(lf), 0},
      {"fwd custom word byte", false, 'a', StartKind::CustomLineTerminator, lf, kFlagIsFromWord},
      {"rev LF", true, '\n', StartKind::LineLF, half.union_(lf), kFlagIsHalfCrlf},
      {"rev LF, terminator x", true, 'x', StartKind::LineLF, half, kFlagIsHalfCrlf},
      {"rev CR", true, '\n', StartKind::LineCR, half.union_(crlf), 0},
      {"rev CR, terminator CR", true, '\r', StartKind::LineCR, half.union_(crlf).union_(lf), 0},
  };
  for (const Row& row : rows) {
    const NFA nfa = compile("(?m:^)(?Rm:^)\\A\\b(?-u:\\b)", row.reverse, row.terminator);
    DeterminizedStateBuilder builder;
    builder.into_matches();
    set_lookbehind_from_start(nfa, row.kind, builder);
    EXPECT_EQ(builder.look_have().bits(), row.have.bits()) << row.name;
    EXPECT_EQ(builder.bytes()[0], row.flags) << row.name;
  }
  // Without assertions nothing is recorded.
  const NFA none = compile("a");
  for (StartKind kind : {StartKind::NonWordByte, StartKind::WordByte, StartKind::Text, StartKind::LineLF,
                         StartKind::LineCR, StartKind::CustomLineTerminator}) {
    DeterminizedStateBuilder builder;
    builder.into_matches();
    set_lookbehind_from_start(none, kind, builder);
    EXPECT_EQ(hex(builder.bytes()), hex(Bytes(9, 0))) << start_kind_name(kind);
  }
}

// The latent fault of the reverse LineLF start, through a whole key: with
// the line terminator x, a reverse search of `(?m)a$` ending before a \n
// must not take $ as holding there.
TEST(Determinize, ReverseLineLFWithAnotherTerminator) {
  const NFA with_x = compile("(?m)a$", true, 'x');
  Scratch s(with_x);
  const DeterminizedState start = s.start(with_x, with_x.anchored_start(), StartKind::LineLF);
  EXPECT_FALSE(start.look_have().contains(Look::StartLF));
  EXPECT_EQ(hex(s.next(with_x, start, InputUnit::from_u8('a')).bytes()), hex(Bytes(9, 0)));
  const NFA with_lf = compile("(?m)a$", true, '\n');
  Scratch t(with_lf);
  const DeterminizedState lf_start = t.start(with_lf, with_lf.anchored_start(), StartKind::LineLF);
  EXPECT_TRUE(lf_start.look_have().contains(Look::StartLF));
  EXPECT_NE(hex(t.next(with_lf, lf_start, InputUnit::from_u8('a')).bytes()), hex(Bytes(9, 0)));
}

TEST(StartByteMap, Kinds) {
  util::LookMatcher lf;
  const StartByteMap map(lf);
  EXPECT_EQ(map.get('\n'), StartKind::LineLF);
  EXPECT_EQ(map.get('\r'), StartKind::LineCR);
  for (std::uint8_t b : std::vector<std::uint8_t>{'a', 'Z', '0', '_'}) EXPECT_EQ(map.get(b), StartKind::WordByte) << b;
  for (std::uint8_t b : std::vector<std::uint8_t>{' ', '-', 0x00, 0x80, 0xFF}) EXPECT_EQ(map.get(b), StartKind::NonWordByte) << int{b};
  util::LookMatcher a;
  a.set_line_terminator('a');
  EXPECT_EQ(StartByteMap(a).get('a'), StartKind::CustomLineTerminator);
  EXPECT_EQ(StartByteMap(a).get('\n'), StartKind::LineLF);
  util::LookMatcher cr;
  cr.set_line_terminator('\r');
  EXPECT_EQ(StartByteMap(cr), map);
  EXPECT_EQ(std::string(start_kind_name(StartKind::CustomLineTerminator)), "CustomLineTerminator");
}

TEST(OverlappingSearchState, StartsEmpty) {
  const OverlappingSearchState state = OverlappingSearchState::start();
  EXPECT_FALSE(state.current_match.has_value());
  EXPECT_FALSE(state.current_state.has_value());
  EXPECT_FALSE(state.next_match_index.has_value());
  EXPECT_EQ(state.position, 0u);
}

}  // namespace
}  // namespace zk::regex::dfa
