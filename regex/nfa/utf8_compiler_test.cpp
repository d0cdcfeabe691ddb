// Tests of the UTF-8 compilers and their caches.
//
// The language checks hold the compiled automata against the definition of
// UTF-8: for scalar ranges around every encoding edge (the surrogates,
// U+007F/U+0080, U+07FF/U+0800, U+FFFF/U+10000, the whole range) a
// set-of-states walk over every string of 1 to 4 bytes from an alphabet of
// bytes sampled around those edges must accept exactly the encodings of the
// class members (forward) and exactly their reversals (reverse). The strings
// are walked depth first, so each prefix's state set is computed once.

#include "regex/nfa/utf8_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "regex/nfa/compiler.h"
#include "regex/nfa/test_support.h"

namespace zk::regex::nfa::thompson {
namespace {

using syntax::hir::ClassUnicode;
using syntax::hir::ClassUnicodeRange;
using syntax::hir::Hir;

StateID sid(std::size_t i) { return StateID::new_unchecked(i); }

TEST(Utf8CacheTest, ClearsByGenerationAndReallocatesOnWrap) {
  Utf8BoundedCache cache;
  const std::vector<Transition> key = {Transition{0x80, 0xBF, sid(7)}};
  const std::uint64_t hash = Utf8BoundedCache::hash(key);
  EXPECT_EQ(cache.get(key, hash), std::nullopt);  // no slots before the first clear
  cache.clear();                                  // clear 1: allocates, version 0
  EXPECT_EQ(cache.version(), 0);
  cache.set(key, hash, sid(3));
  EXPECT_EQ(cache.get(key, hash), std::optional<StateID>(sid(3)));
  // Clears 2 to 65,536 bump the version to 65,535; the entry is stale.
  for (int i = 0; i < 65535; ++i) cache.clear();
  EXPECT_EQ(cache.version(), 65535);
  EXPECT_EQ(cache.get(key, hash), std::nullopt);
  // Clear 65,537 wraps to version 0 and reallocates: the entry stored at
  // version 0 must not come back.
  cache.clear();
  EXPECT_EQ(cache.version(), 0);
  EXPECT_EQ(cache.get(key, hash), std::nullopt);
  cache.set(key, hash, sid(4));
  EXPECT_EQ(cache.get(key, hash), std::optional<StateID>(sid(4)));
}

TEST(Utf8CacheTest, SuffixCacheClearsByGenerationAndReallocatesOnWrap) {
  Utf8SuffixCache cache;
  const Utf8SuffixCache::Key key{sid(5), 0x80, 0xBF};
  const std::uint64_t hash = Utf8SuffixCache::hash(key);
  cache.clear();
  cache.set(key, hash, sid(9));
  EXPECT_EQ(cache.get(key, hash), std::optional<StateID>(sid(9)));
  for (int i = 0; i < 65535; ++i) cache.clear();
  EXPECT_EQ(cache.get(key, hash), std::nullopt);
  cache.clear();
  EXPECT_EQ(cache.version(), 0);
  EXPECT_EQ(cache.get(key, hash), std::nullopt);
}

TEST(Utf8CacheTest, CollisionsCompareKeys) {
  // One slot: every key collides; a lookup hits only its own key, and a
  // store replaces the older entry.
  Utf8BoundedCache cache(1);
  cache.clear();
  const std::vector<Transition> a = {Transition{0x80, 0x8F, sid(1)}};
  const std::vector<Transition> b = {Transition{0x80, 0x8F, sid(2)}};
  const std::vector<Transition> longer = {Transition{0x80, 0x8F, sid(1)}, Transition{0x90, 0xBF, sid(1)}};
  cache.set(a, Utf8BoundedCache::hash(a), sid(10));
  EXPECT_EQ(cache.get(b, Utf8BoundedCache::hash(b)), std::nullopt);
  EXPECT_EQ(cache.get(longer, Utf8BoundedCache::hash(longer)), std::nullopt);
  EXPECT_EQ(cache.get(a, Utf8BoundedCache::hash(a)), std::optional<StateID>(sid(10)));
  cache.set(b, Utf8BoundedCache::hash(b), sid(11));
  EXPECT_EQ(cache.get(a, Utf8BoundedCache::hash(a)), std::nullopt);

  Utf8SuffixCache suffix(1);
  suffix.clear();
  suffix.set({sid(1), 0x80, 0xBF}, 0, sid(2));
  EXPECT_EQ(suffix.get({sid(1), 0x80, 0xBE}, 0), std::nullopt);
  EXPECT_EQ(suffix.get({sid(1), 0x80, 0xBF}, 0), std::optional<StateID>(sid(2)));
}

TEST(Utf8CacheTest, FreshSlotsNeverHit) {
  // A slot never stored must not answer for the key that zeroed memory
  // looks like: the empty list, or (state 0, byte 0, byte 0).
  Utf8BoundedCache cache;
  cache.clear();
  EXPECT_EQ(cache.get({}, Utf8BoundedCache::hash({})), std::nullopt);
  cache.set({}, Utf8BoundedCache::hash({}), sid(5));
  EXPECT_EQ(cache.get({}, Utf8BoundedCache::hash({})), std::nullopt);
  Utf8SuffixCache suffix;
  suffix.clear();
  const Utf8SuffixCache::Key zero{sid(0), 0, 0};
  EXPECT_EQ(suffix.get(zero, Utf8SuffixCache::hash(zero)), std::nullopt);
}

TEST(Utf8CacheTest, HashesAreFnv1a) {
  std::uint64_t expected = 0xcbf29ce484222325ULL;
  for (std::uint64_t v : {0x80ULL, 0xBFULL, 7ULL}) expected = (expected ^ v) * 0x100000001b3ULL;
  EXPECT_EQ(Utf8BoundedCache::hash(std::vector<Transition>{Transition{0x80, 0xBF, sid(7)}}), expected);
  std::uint64_t suffix = 0xcbf29ce484222325ULL;
  for (std::uint64_t v : {7ULL, 0x80ULL, 0xBFULL}) suffix = (suffix ^ v) * 0x100000001b3ULL;
  EXPECT_EQ(Utf8SuffixCache::hash({sid(7), 0x80, 0xBF}), suffix);
}

TEST(Utf8CompilerTest, SingleScalarValueIsOneChain) {
  Builder builder;
  Utf8State state;
  BuildResult<Fragment> fragment = compile_utf8_forward(builder, state, ClassUnicode({{0x20AC, 0x20AC}}));
  ASSERT_TRUE(fragment.ok());
  // The target, then E2 82 AC frozen from the last byte to the first.
  EXPECT_EQ(builder.states_len(), 4u);
  ASSERT_TRUE(builder.start_pattern().ok());
  const StateID match = builder.add_match().value();
  ASSERT_TRUE(builder.patch(fragment.value().end, match).ok());
  builder.finish_pattern(fragment.value().start);
  const NFA nfa = builder.build(fragment.value().start, fragment.value().start).value();
  std::string dump = nfa.debug();
  EXPECT_NE(dump.find(" 000000: \\xAC => 3\n 000001: \\x82 => 0\n^000002: \\xE2 => 1\n 000003: MATCH(0)\n"),
            std::string::npos)
      << dump;
}

// The NFA of one Unicode class, without captures, forward or reverse.
NFA class_nfa(const ClassUnicode& cls, bool reverse) {
  Compiler compiler;
  compiler.configure(Config().set_which_captures(CaptureSelection::None).set_reverse(reverse));
  std::vector<Hir> hirs;
  hirs.push_back(Hir::class_(syntax::hir::Class(cls)));
  BuildResult<NFA> built = compiler.build_from_hirs(hirs);
  if (!built.ok()) {
    ADD_FAILURE() << built.error().debug();
    std::abort();
  }
  return std::move(built).value();
}

TEST(Utf8CompilerTest, AllNonAsciiValuesShareContinuationStates) {
  const NFA nfa = class_nfa(ClassUnicode({{0x80, 0x10FFFF}}), false);
  // The prefix (2), the lead-byte state, one state per distinct
  // continuation tail, the match: far fewer than one chain per sequence.
  EXPECT_LE(nfa.states_len(), 16u) << nfa.debug();
  const NFA rev = class_nfa(ClassUnicode({{0x80, 0x10FFFF}}), true);
  // Reverse shares only the states nearest the end, per leading range.
  EXPECT_LE(rev.states_len(), 30u) << rev.debug();
}

TEST(Utf8CompilerTest, TwoClassesShareNothing) {
  Builder builder;
  Utf8State state;
  const ClassUnicode cls({{0x80, 0x7FF}});
  BuildResult<Fragment> first = compile_utf8_forward(builder, state, cls);
  ASSERT_TRUE(first.ok());
  const std::size_t after_first = builder.states_len();
  const std::uint16_t version = state.compiled.version();
  BuildResult<Fragment> second = compile_utf8_forward(builder, state, cls);
  ASSERT_TRUE(second.ok());
  EXPECT_NE(state.compiled.version(), version);
  EXPECT_EQ(builder.states_len(), 2 * after_first);
  EXPECT_GE(second.value().start.as_usize(), after_first);
}

TEST(Utf8CompilerTest, ReverseTwoByteClassEntersOnTheContinuationByte) {
  const NFA rev = class_nfa(ClassUnicode({{0x80, 0x7FF}}), true);
  const std::string dump = rev.debug();
  // The unanchored prefix, then the class: continuation byte first, then
  // the lead byte, then the match.
  EXPECT_NE(dump.find(" 000002: \\xC2-\\xDF => 4\n^000003: \\x80-\\xBF => 2\n 000004: MATCH(0)\n"), std::string::npos)
      << dump;
}

bool member(const ClassUnicode& cls, char32_t c) {
  for (const ClassUnicodeRange& r : cls.ranges()) {
    if (r.start <= c && c <= r.end) return true;
  }
  return false;
}

// Whether `bytes` is exactly one UTF-8 encoded member of `cls`.
bool encodes_member(const ClassUnicode& cls, std::span<const std::uint8_t> bytes) {
  std::optional<syntax::utf8::DecodedChar> c = syntax::utf8::decode_utf8(bytes);
  return c && c->len == bytes.size() && member(cls, c->value);
}

// A state set of the walk: its members, and a stamp per state so that
// membership tests need no clearing.
struct Walker {
  explicit Walker(const NFA& nfa) : nfa(nfa), stamps(nfa.states_len(), 0) {}

  void close(StateID id, std::vector<std::uint32_t>& members) {
    stack.assign(1, id.as_u32());
    while (!stack.empty()) {
      const std::uint32_t s = stack.back();
      stack.pop_back();
      if (stamps[s] == stamp) continue;
      stamps[s] = stamp;
      members.push_back(s);
      const State& state = nfa.states()[s];
      if (const auto* binary = state.get<State::BinaryUnion>()) {
        stack.push_back(binary->alt1.as_u32());
        stack.push_back(binary->alt2.as_u32());
      } else if (const auto* alternatives = state.get<State::Union>()) {
        for (StateID alt : alternatives->alternates) stack.push_back(alt.as_u32());
      }
    }
  }
  std::vector<std::uint32_t> start() {
    ++stamp;
    std::vector<std::uint32_t> members;
    close(nfa.anchored_start(), members);
    return members;
  }
  std::vector<std::uint32_t> step(const std::vector<std::uint32_t>& current, std::uint8_t byte) {
    ++stamp;
    std::vector<std::uint32_t> next;
    for (std::uint32_t s : current) {
      const State& state = nfa.states()[s];
      if (const auto* range = state.get<State::ByteRange>()) {
        if (range->trans.matches_byte(byte)) close(range->trans.next, next);
      } else if (const auto* sparse = state.get<State::Sparse>()) {
        for (const Transition& t : sparse->transitions) {
          if (t.matches_byte(byte)) close(t.next, next);
        }
      }
    }
    return next;
  }
  bool has_match(const std::vector<std::uint32_t>& set) const {
    for (std::uint32_t s : set) {
      if (nfa.states()[s].kind() == StateKind::Match) return true;
    }
    return false;
  }

  const NFA& nfa;
  std::vector<std::uint32_t> stamps;
  std::uint32_t stamp = 0;
  std::vector<std::uint32_t> stack;
};

const std::vector<std::uint8_t> kAlphabet = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                             0xDF, 0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};

// Checks every string of 1 to 4 alphabet bytes, and the encodings of the
// values next to every range end.
void check_language(const ClassUnicode& cls, const std::string& name) {
  for (bool reverse : {false, true}) {
    const NFA nfa = class_nfa(cls, reverse);
    Walker walker(nfa);
    std::vector<std::vector<std::uint32_t>> sets = {walker.start()};
    std::vector<std::uint8_t> walked;
    std::vector<std::size_t> choice;
    std::size_t failures = 0;
    // Depth-first over strings: `choice[k]` is the alphabet index of byte k.
    choice.push_back(0);
    while (!choice.empty() && failures < 5) {
      if (choice.back() == kAlphabet.size()) {
        choice.pop_back();
        if (!walked.empty()) walked.pop_back();
        sets.pop_back();
        if (!choice.empty()) ++choice.back();
        continue;
      }
      const std::uint8_t byte = kAlphabet[choice.back()];
      walked.push_back(byte);
      sets.push_back(walker.step(sets.back(), byte));
      std::vector<std::uint8_t> text = walked;
      if (reverse) std::reverse(text.begin(), text.end());
      const bool expected = encodes_member(cls, text);
      if (walker.has_match(sets.back()) != expected) {
        ++failures;
        std::string hex;
        for (std::uint8_t b : text) hex += " " + std::to_string(b);
        ADD_FAILURE() << name << (reverse ? " reverse" : " forward") << ": expected " << expected << " for bytes"
                      << hex;
      }
      if (walked.size() < 4) {
        choice.push_back(0);
      } else {
        walked.pop_back();
        sets.pop_back();
        ++choice.back();
      }
    }
    for (const ClassUnicodeRange& r : cls.ranges()) {
      for (std::int64_t v : {std::int64_t{r.start} - 1, std::int64_t{r.start}, std::int64_t{r.end},
                             std::int64_t{r.end} + 1}) {
        if (v < 0 || !syntax::utf8::is_scalar_value(static_cast<char32_t>(v))) continue;
        std::vector<std::uint8_t> bytes;
        syntax::utf8::append_utf8(static_cast<char32_t>(v), bytes);
        const bool expected = member(cls, static_cast<char32_t>(v));
        if (reverse) std::reverse(bytes.begin(), bytes.end());
        EXPECT_EQ(testing::accepts(nfa, nfa.anchored_start(), bytes), expected)
            << name << (reverse ? " reverse" : " forward") << " at U+" << std::hex << v;
      }
    }
  }
}

TEST(Utf8CompilerTest, LanguageAtTheEncodingEdges) {
  const std::vector<std::pair<std::string, std::vector<ClassUnicodeRange>>> fixed = {
      {"everything", {{0x0, 0x10FFFF}}},
      {"non-ASCII", {{0x80, 0x10FFFF}}},
      {"7F/80", {{0x7F, 0x80}}},
      {"7FF/800", {{0x7FF, 0x800}}},
      {"around the surrogates", {{0xD7FF, 0xE000}}},
      {"FFFF/10000", {{0xFFFF, 0x10000}}},
      {"two-byte", {{0x80, 0x7FF}}},
      {"three-byte", {{0x800, 0xFFFF}}},
      {"four-byte", {{0x10000, 0x10FFFF}}},
      {"a union", {{'a', 'a'}, {0x80, 0x80}, {0x7FF, 0x900}, {0xFFFF, 0xFFFF}, {0x10FFFF, 0x10FFFF}}},
  };
  for (const auto& [name, ranges] : fixed) check_language(ClassUnicode(ranges), name);
}

TEST(Utf8CompilerTest, LanguageOfRandomUnions) {
  const std::vector<std::uint32_t> edges = {0x0,    0x7F,   0x80,    0x7FF,   0x800,  0xD7FF,
                                            0xE000, 0xFFFF, 0x10000, 0x3FFFF, 0x40000, 0x10FFFF};
  std::mt19937 rng(20260);
  auto pick = [&]() -> std::uint32_t {
    std::uint32_t v = edges[rng() % edges.size()];
    switch (rng() % 4) {
      case 0:
        return v > 0 ? v - 1 : v;
      case 1:
        return v < 0x10FFFF ? v + 1 : v;
      case 2:
        return static_cast<std::uint32_t>(rng() % 0x110000);
      default:
        return v;
    }
  };
  for (int round = 0; round < 12; ++round) {
    std::vector<ClassUnicodeRange> ranges;
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < count; ++i) {
      std::uint32_t a = pick();
      std::uint32_t b = pick();
      ranges.push_back(ClassUnicodeRange(static_cast<char32_t>(a), static_cast<char32_t>(b)));
    }
    ClassUnicode cls(ranges);
    std::string name = "random union";
    for (const ClassUnicodeRange& r : cls.ranges()) {
      name += " " + std::to_string(r.start) + "-" + std::to_string(r.end);
    }
    check_language(cls, name);
  }
}

}  // namespace
}  // namespace zk::regex::nfa::thompson
