// The meta regex under every configuration available (default, backtracker
// off, prefilters off, the lazy DFA off, no state limit for the dense DFA,
// the one-pass DFA off, the dense DFA off, a small lazy DFA cache, the All
// match kind) held against the PikeVM alone
// (every other engine and every prefilter off) and, for leftmost-first
// searches, against the brute-force matcher that evaluates the HIRs
// directly.
//
// Random small patterns (one to three), patterns shaped to build a one-pass
// DFA and hand-picked ones that reach the literal-only strategies are
// searched over random haystacks of ASCII, multi-byte characters and invalid
// bytes, for every span, every anchoring (unanchored, anchored, each pattern
// and one beyond the count), with and without `earliest`, through all five
// searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "regex/meta/builder.h"
#include "regex/meta/core.h"
#include "regex/meta/differential.h"
#include "regex/meta/test_support.h"
#include "regex/meta/wrappers/hybrid.h"
#include "regex/nfa/atom_trie.h"
#include "regex/nfa/compiler.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/onepass_shapes.h"
#include "regex/nfa/testing/random_patterns.h"
#include "regex/nfa/testing/requests.h"
#include "regex/nfa/testing/reference.h"

namespace zk::regex::meta {
namespace {

using nfa::testing::Reference;
using nfa::testing::ReferenceQuery;
using util::AnchoredMode;
using util::PatternID;
using util::SearchInput;

struct Configuration {
  const char* name;
  Config config;
};

std::vector<Configuration> configurations(bool all) {
  const util::MatchKind kind = all ? util::MatchKind::All : util::MatchKind::LeftmostFirst;
  std::vector<Configuration> out = {
      {"default", Config()},
      {"backtrack off", Config().set_backtrack(false)},
      {"autopre off", Config().set_autopre(false)},
      {"hybrid off", Config().set_hybrid(false)},
      {"no DFA state limit", Config().set_dfa_state_limit(std::nullopt)},
      {"onepass off", Config().set_onepass(false)},
      {"dfa off", Config().set_dfa(false)},
      {"small lazy DFA cache", Config().set_dfa(false).set_hybrid_cache_capacity(4096)},
  };
  for (Configuration& c : out) c.config.set_match_kind(kind);
  return out;
}

std::optional<Regex> build(const std::vector<syntax::hir::Hir>& hirs, const Config& config) {
  Builder builder;
  builder.configure(config);
  auto built = builder.build_from_hirs(std::span<const syntax::hir::Hir>(hirs));
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

std::string case_text(const std::vector<syntax::hir::Hir>& hirs, const std::string& haystack,
                      const SearchInput& input, const char* config, const std::string& strategy) {
  std::string out = "patterns:";
  for (const syntax::hir::Hir& h : hirs) out += " " + syntax::hir::debug(h);
  out += "\nhaystack: " + nfa::testing::hex(haystack) + "\ninput: " + input.debug();
  return out + "\nconfiguration: " + config + " (" + strategy + ")";
}

// The leftmost-first answer of the reference, in the slot text of
// `describe_slots`.
std::string reference_answer(Reference& ref, const Regex& regex, const SearchInput& input) {
  // Only requests that are not earliest come here.
  ReferenceQuery q = nfa::testing::query_of(input);
  const Core* core = dynamic_cast<const Core*>(&regex.strategy());
  q.utf8_retry = core != nullptr && core->nfa().is_utf8() && core->nfa().has_empty();
  if (input.is_exhausted()) return "none";
  const std::optional<nfa::testing::ReferenceMatch> m = ref.find(q);
  if (!m) return "none";
  std::vector<util::Slot> slots(m->slots.begin(), m->slots.end());
  slots.resize(regex.group_info().slot_len(), 0);
  return testing::describe_slots(PatternID::must(m->pattern), slots);
}

// `random` gives the haystacks and the random choices (`haystack`, `below`).
template <class Random>
void check_case(const std::vector<syntax::hir::Hir>& hirs, Random& random, bool every_span) {
  Reference ref(hirs);
  for (bool all : {false, true}) {
    Config only = testing::pikevm_only();
    if (all) only.set_match_kind(util::MatchKind::All);
    std::optional<Regex> want = build(hirs, only);
    if (!want) return;  // too big for the default NFA limit
    const Core* core = dynamic_cast<const Core*>(&want->strategy());
    const bool strict = core == nullptr || !core->nfa().is_utf8() || !core->nfa().has_empty();
    std::vector<std::pair<const char*, Regex>> regexes;
    for (const Configuration& c : configurations(all)) {
      std::optional<Regex> got = build(hirs, c.config);
      ASSERT_TRUE(got) << c.name;
      regexes.emplace_back(c.name, std::move(*got));
    }
    for (int h = 0; h < 3; ++h) {
      const std::string haystack = random.haystack(8);
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(haystack.data()),
                                                haystack.size());
      SearchInput input(haystack);
      const std::size_t n = haystack.size();
      const std::vector<util::SearchSpan> spans = nfa::testing::request_spans(n, random, every_span);
      const std::vector<AnchoredMode> modes = nfa::testing::request_modes(hirs.size());
      for (auto& [name, regex] : regexes) {
        const std::string glob_diff = testing::compare_globs(regex, *want, bytes, strict);
        ASSERT_EQ(glob_diff, "") << case_text(hirs, haystack, input, name, regex.strategy_name());
        for (const util::SearchSpan& span : spans) {
          input.set_span(span);
          for (const AnchoredMode& mode : modes) {
            input.set_anchored(mode);
            for (bool earliest : {false, true}) {
              input.set_earliest(earliest);
              const std::size_t few = random.below(4);
              const std::string diff = testing::compare(regex, *want, input, few, strict, all);
              ASSERT_EQ(diff, "") << case_text(hirs, haystack, input, name, regex.strategy_name());
              if (all || earliest) continue;
              ref.set_budget(200000);
              const std::string expected = reference_answer(ref, regex, testing::owed_input(regex, input));
              if (ref.over_budget()) continue;
              util::Captures caps = regex.create_captures();
              std::vector<util::Slot> slots(caps.slots().size(), 0);
              const std::optional<PatternID> pid = regex.search_slots(input, slots);
              ASSERT_EQ(testing::describe_slots(pid, slots), expected)
                  << "against the reference\n" << case_text(hirs, haystack, input, name, regex.strategy_name());
            }
          }
        }
      }
    }
  }
}

TEST(MetaDifferential, RandomPatterns) {
  nfa::testing::RandomPatterns random(21);
  for (int i = 0; i < 150; ++i) {
    std::vector<syntax::hir::Hir> hirs;
    for (std::uint32_t n = 1 + random.below(3); n > 0; --n) hirs.push_back(random.pattern(1 + random.below(3)));
    check_case(hirs, random, i % 10 == 0);
    if (HasFatalFailure()) return;
  }
}

// Patterns shaped to build a one-pass DFA, so that anchored capture searches
// run on it, against the same configurations.
TEST(MetaDifferential, OnePassShapedPatterns) {
  nfa::testing::OnePassShapes shapes(45);
  for (int i = 0; i < 120; ++i) {
    std::vector<syntax::hir::Hir> hirs;
    for (std::uint32_t n = 1 + shapes.below(2); n > 0; --n) {
      std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir(shapes.pattern());
      if (hir) hirs.push_back(std::move(*hir));
    }
    if (hirs.empty()) continue;
    check_case(hirs, shapes, i % 10 == 0);
    if (HasFatalFailure()) return;
  }
}

// Patterns that reach each literal-only strategy, the prefix prefilters,
// anchors and the UTF-8 split retry.
TEST(MetaDifferential, ChosenPatterns) {
  const std::vector<std::vector<std::string>> cases = {
      {"a"}, {"ab"}, {"a|b"}, {"[abc]"}, {"abc|bcd|cde"}, {"[a-f]"}, {"(a)b"}, {"a(b)?c"},
      {"\\ba"}, {"(?m)^a$"}, {"\\Aab"}, {"b\\z"}, {"\\Aa+\\z"}, {"a", "b"}, {"ab", "b", "a"},
      {"é"}, {"é|e"}, {""}, {"x*"}, {"(a*)+b"}, {"(?i)ab"}, {"[^a]+"}, {"a{2,3}"},
  };
  nfa::testing::RandomPatterns random(5);
  for (const std::vector<std::string>& patterns : cases) {
    std::vector<syntax::hir::Hir> hirs;
    for (const std::string& p : patterns) hirs.push_back(testing::hir_of(p));
    check_case(hirs, random, true);
    if (HasFatalFailure()) return;
  }
}

// Alternations of many items made of literals and classes, which the
// compiler shares in a trie: bytes, byte and ASCII classes, overlapping
// classes, classes of multi-byte characters, the dot and case-insensitive
// letters (whose classes reach beyond ASCII), items that are prefixes of
// others and repeated items, in random order.
TEST(MetaDifferential, LargeAlternationsOfAtoms) {
  static const char* const kAtoms[] = {"a",   "b",          "c",           "ab",     "[ab]",   "[a-c]",
                                       "[bc]", "(?-u:[\\xC3\\x80-\\xFF])", "\\x{E9}", "[a\\x{E9}]", "[\\x{E9}\\x{20AC}]",
                                       ".",    "(?i:k)",     "(?i:s)",      "\\n",    "(?-u:\\xFF)"};
  nfa::testing::RandomPatterns random(57);
  for (int i = 0; i < 40; ++i) {
    std::string pattern;
    const std::uint32_t items = 32 + random.below(12);
    for (std::uint32_t item = 0; item < items; ++item) {
      if (item > 0) pattern += '|';
      for (std::uint32_t n = 1 + random.below(3); n > 0; --n) pattern += kAtoms[random.below(std::size(kAtoms))];
    }
    std::vector<syntax::hir::Hir> hirs;
    std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir(pattern);
    ASSERT_TRUE(hir) << pattern;
    // Every item an atom sequence, so the trie compiles the alternation.
    const auto* alternation = hir->get<syntax::hir::Alternation>();
    ASSERT_TRUE(alternation != nullptr && alternation->subs.size() >= nfa::thompson::AtomTrie::kMinItems &&
                std::all_of(alternation->subs.begin(), alternation->subs.end(),
                            [](const syntax::hir::Hir& item) { return nfa::thompson::AtomTrie::is_atom_sequence(item); }))
        << pattern;
    hirs.push_back(std::move(*hir));
    check_case(hirs, random, i % 8 == 0);
    if (HasFatalFailure()) return;
  }
}

// Haystacks of letters whose case folding reaches beyond ASCII, their
// other cases and a few other bytes, so that case-insensitive word lists
// match often and across the Kelvin and long s signs.
struct FoldingHaystacks {
  std::mt19937 rng;
  std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(rng() % n); }
  std::string haystack(std::size_t max_len) {
    static const char* const kPieces[] = {"a", "A", "k", "K", "\xE2\x84\xAA", "s", "S", "\xC5\xBF",
                                          "\xC3\xA9", "\xC3\x89", "1", "-", "\xFF", "\xE2\x84"};
    std::string out;
    for (std::size_t n = below(static_cast<std::uint32_t>(max_len + 1)); n > 0; --n) {
      out += kPieces[below(std::size(kPieces))];
    }
    return out;
  }
};

// Case-insensitive lists of thousands of short words, which the strategy
// answers with one automaton matching ASCII letters in either case and the
// other members of the letters' classes as variants: against the Core's
// engines and the reference. Some lists hold a case-sensitive letter, which
// sends them to the Core.
TEST(MetaDifferential, LargeCaseInsensitiveWordLists) {
  FoldingHaystacks random{std::mt19937(5757)};
  static const char* const kLetters[] = {"a", "k", "s", "\\x{E9}", "1", "-"};
  for (int i = 0; i < 6; ++i) {
    std::string pattern = "(?i)";
    const std::uint32_t items = 3000 + random.below(100);
    for (std::uint32_t item = 0; item < items; ++item) {
      if (item > 0) pattern += '|';
      for (std::uint32_t n = 1 + random.below(3); n > 0; --n) pattern += kLetters[random.below(std::size(kLetters))];
    }
    const bool sensitive = i % 3 == 2;
    if (sensitive) pattern += "|(?-i:ak)";
    std::vector<syntax::hir::Hir> hirs;
    std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir(pattern);
    ASSERT_TRUE(hir) << pattern.substr(0, 80);
    hirs.push_back(std::move(*hir));
    {
      std::optional<Regex> regex = build(hirs, Config());
      ASSERT_TRUE(regex);
      EXPECT_EQ(regex->strategy_name(), sensitive ? "core" : "prefilter aho-corasick");
    }
    check_case(hirs, random, i % 3 == 0);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zk::regex::meta
namespace zk::regex::meta {
namespace {

// A byte class first and a Unicode class second: from a start inside a
// code point the leftmost-first match (C3 alone) splits a character, the
// UTF-8 retry moves the start on, and the reverse scan must start where the
// retry did, not reach back to the longer match (C3 A9) of the first start.
TEST(MetaDifferential, ReverseScanStartsWhereTheForwardRetryDid) {
  std::vector<syntax::hir::Hir> hirs = {*nfa::testing::parse_hir("((?-u:c|[a\\xA9-\\xC3])|[\\x80-\\x{10FFFF}])"),
                                        *nfa::testing::parse_hir("((?-u:\\b))")};
  const std::string haystack("\xC3\xC3\xA9");
  SearchInput input(haystack);
  input.set_span({1, 3});
  std::optional<Regex> want = build(hirs, testing::pikevm_only());
  ASSERT_TRUE(want);
  const std::optional<util::PatternMatch> expected = want->search(input);
  ASSERT_TRUE(expected);
  EXPECT_EQ(expected->span(), (util::SearchSpan{2, 3}));
  for (const Configuration& c : configurations(false)) {
    std::optional<Regex> got = build(hirs, c.config);
    ASSERT_TRUE(got) << c.name;
    const std::optional<util::PatternMatch> m = got->search(input);
    EXPECT_EQ(m ? m->debug() : "none", expected->debug()) << c.name;
  }
}

// Which-patterns-match under leftmost-first is answered by the lazy DFA,
// except at a match inside a character of a regex that can match empty:
// the NFA engines pass over such a match and keep its lower-priority
// threads (here the one that matches empty at the end), which the DFA has
// dropped, so the lazy DFA gives up there and the fallback answers.
TEST(MetaDifferential, LazyDfaWhichPatternsUnderLeftmostFirst) {
  struct Case {
    const char* pattern;
    std::string haystack;
    const char* engine;  // the lazy DFA's answer
  };
  const Case cases[] = {
      {"x*", "\x80", "MatchError(GaveUp { offset: 0 })"},
      {"x*", "a\x80", "PatternSet { len: 1, capacity: 1, which: [0] }"},
      {"[a-z]+ing", "sing", "PatternSet { len: 1, capacity: 1, which: [0] }"},
      {"x*", "\xFF", "PatternSet { len: 1, capacity: 1, which: [0] }"},
  };
  for (const Case& c : cases) {
    std::vector<syntax::hir::Hir> hirs = {*nfa::testing::parse_hir(c.pattern)};
    std::vector<nfa::thompson::NFA> nfas;
    for (bool reverse : {false, true}) {
      nfa::thompson::Config nfa_config;
      nfa_config.set_reverse(reverse);
      if (reverse) nfa_config.set_which_captures(nfa::thompson::CaptureSelection::None);
      nfa::thompson::Compiler compiler;
      compiler.configure(nfa_config);
      auto built = compiler.build_from_hirs(std::span<const syntax::hir::Hir>(hirs));
      ASSERT_TRUE(built.ok()) << c.pattern;
      nfas.push_back(std::move(built).value());
    }
    const std::optional<wrappers::HybridEngine> engine =
        wrappers::HybridEngine::new_(RegexInfo(Config(), std::span<const syntax::hir::Hir>(hirs)), std::nullopt,
                                     nfas[0], nfas[1]);
    ASSERT_TRUE(engine) << c.pattern;
    wrappers::HybridCache cache = engine->create_cache();
    const SearchInput input(c.haystack);
    util::PatternSet set(1);
    const wrappers::HybridEngine::OverlapResult step = engine->try_which_overlapping_matches(cache, input, set);
    const std::string got = step.ok() ? set.debug() : step.error().debug();
    EXPECT_EQ(got, c.engine) << "lazy DFA, pattern " << c.pattern << " haystack " << nfa::testing::hex(c.haystack);

    // Through the Core, the answer is the PikeVM's.
    std::optional<Regex> want = build(hirs, testing::pikevm_only());
    std::optional<Regex> lazy = build(hirs, Config().set_dfa(false));
    ASSERT_TRUE(want && lazy) << c.pattern;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.haystack.data()),
                                              c.haystack.size());
    EXPECT_EQ(testing::compare_globs(*lazy, *want, bytes, false), "")
        << "pattern " << c.pattern << " haystack " << nfa::testing::hex(c.haystack);
  }
}

}  // namespace
}  // namespace zk::regex::meta
