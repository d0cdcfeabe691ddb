// The PikeVM and the bounded backtracker held against a brute-force matcher
// that evaluates the HIRs directly (regex/nfa/testing/reference.h), and
// against each other.
//
// Random small patterns (one to three at once, with byte and Unicode
// classes, greedy and lazy repetitions, nested and empty groups and every
// assertion) are compiled in UTF-8 mode or not, and searched over random
// haystacks of ASCII, multi-byte characters and invalid bytes, for every
// span, every anchoring (unanchored, anchored, each pattern and one beyond
// the count), with and without `earliest`, in both match kinds, with and
// without a prefilter built from the patterns' prefix literals. Every
// answer must agree on the pattern, the end and every capture slot; a
// search given fewer slots must record the same prefix of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "regex/nfa/backtrack.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"
#include "regex/nfa/testing/requests.h"
#include "regex/nfa/testing/reference.h"

namespace zk::regex::nfa {
namespace {

using testing::describe;
using testing::hex;
using testing::Reference;
using testing::ReferenceMatch;
using testing::ReferenceQuery;
using util::AnchoredMode;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;
using util::Slot;

std::string describe_ref(const std::optional<ReferenceMatch>& m) {
  if (!m) return "none";
  return describe(m->pattern, m->end, m->slots);
}

std::string describe_set(const std::set<std::size_t>& s) {
  std::string out = "{";
  for (std::size_t p : s) out += (out.size() > 1 ? ", " : "") + std::to_string(p);
  return out + "}";
}

// Everything built for one random case.
struct Engines {
  thompson::NFA nfa;
  PikeVM leftmost;
  PikeVM all;
  BoundedBacktracker backtracker;
};

Engines build(const thompson::NFA& nfa, const std::vector<syntax::hir::Hir>& hirs, bool with_prefilter) {
  pikevm::Config lf;
  pikevm::Config all;
  all.set_match_kind(MatchKind::All);
  backtrack::Config bt;
  bt.set_visited_capacity(1 << 20);
  if (with_prefilter) {
    lf.set_prefilter(testing::prefilter_of(MatchKind::LeftmostFirst, hirs));
    all.set_prefilter(testing::prefilter_of(MatchKind::All, hirs));
    bt.set_prefilter(testing::prefilter_of(MatchKind::LeftmostFirst, hirs));
  }
  return Engines{nfa, PikeVM(lf, nfa), PikeVM(all, nfa), BoundedBacktracker(bt, nfa)};
}

std::string case_text(const std::vector<syntax::hir::Hir>& hirs, bool utf8, const std::string& haystack,
                      const SearchInput& input, bool with_prefilter) {
  std::string out = "patterns:";
  for (const syntax::hir::Hir& h : hirs) out += " " + syntax::hir::debug(h);
  out += utf8 ? " (UTF-8)" : " (bytes)";
  out += "\nhaystack: " + hex(haystack) + "\ninput: " + input.debug();
  out += with_prefilter ? " with prefilter" : " without prefilter";
  return out;
}

// Runs every engine on one input and compares it with the reference.
void check_input(Engines& e, Reference& ref, const std::vector<syntax::hir::Hir>& hirs, bool utf8,
                 const std::string& haystack, const SearchInput& input, bool with_prefilter, std::mt19937& rng) {
  const std::size_t slot_len = e.nfa.group_info().slot_len();
  ASSERT_EQ(slot_len, ref.slot_len());
  ReferenceQuery q = testing::query_of(input);
  q.utf8_retry = e.nfa.is_utf8() && e.nfa.has_empty();
  const std::string where = case_text(hirs, utf8, haystack, input, with_prefilter);

  pikevm::Cache cache = e.leftmost.create_cache();
  std::vector<Slot> slots(slot_len, 0);

  // Leftmost-first.
  const std::optional<ReferenceMatch> expected = ref.find(q);
  std::optional<util::MatchEnd> got = e.leftmost.find_slots(cache, input, slots);
  ASSERT_EQ(got ? describe(got->pattern.as_usize(), got->offset, slots) : "none", describe_ref(expected))
      << "PikeVM leftmost-first\n" << where;

  // Fewer slots: the same prefix.
  if (expected && slot_len > 0) {
    const std::size_t fewer = rng() % slot_len;
    std::vector<Slot> part(fewer, 0);
    got = e.leftmost.find_slots(cache, input, part);
    ASSERT_TRUE(got) << "PikeVM with " << fewer << " slots\n" << where;
    ASSERT_EQ(describe(got->pattern.as_usize(), got->offset, part),
              describe(expected->pattern, expected->end, std::span(expected->slots).first(fewer)))
        << "PikeVM with " << fewer << " slots\n" << where;
  }

  // The backtracker answers leftmost-first whatever `earliest` says.
  {
    ReferenceQuery plain = q;
    plain.earliest = false;
    const std::optional<ReferenceMatch> want = input.earliest() ? ref.find(plain) : expected;
    backtrack::Cache bcache = e.backtracker.create_cache();
    std::fill(slots.begin(), slots.end(), Slot{77});
    auto result = e.backtracker.find_slots(bcache, input, slots);
    ASSERT_TRUE(result.ok()) << "backtracker failed: " << result.error().display() << "\n" << where;
    const std::optional<util::MatchEnd> m = result.value();
    ASSERT_EQ(m ? describe(m->pattern.as_usize(), m->offset, slots) : "none", describe_ref(want))
        << "backtracker\n" << where;
  }

  // The All kind.
  {
    ReferenceQuery qa = q;
    qa.all = true;
    const std::optional<ReferenceMatch> want = ref.find(qa);
    pikevm::Cache acache = e.all.create_cache();
    got = e.all.find_slots(acache, input, slots);
    ASSERT_EQ(got ? describe(got->pattern.as_usize(), got->offset, slots) : "none", describe_ref(want))
        << "PikeVM All\n" << where;

    // Which patterns match, in the All kind and (as a subset) leftmost-first.
    const std::set<std::size_t> want_set = ref.which(qa, q.utf8_retry);
    util::PatternSet set(e.nfa.pattern_len());
    e.all.which_patterns_match(acache, input, set);
    std::set<std::size_t> got_set;
    for (PatternID p : set.iter()) got_set.insert(p.as_usize());
    ASSERT_EQ(describe_set(got_set), describe_set(want_set)) << "which_patterns_match All\n" << where;
    util::PatternSet lf_set(e.nfa.pattern_len());
    e.leftmost.which_patterns_match(cache, input, lf_set);
    for (PatternID p : lf_set.iter()) {
      ASSERT_TRUE(want_set.count(p.as_usize())) << "which_patterns_match leftmost-first reported " << p.as_usize()
                                                << "\n" << where;
    }
  }
}

void check_case(const std::vector<syntax::hir::Hir>& hirs, bool utf8, testing::RandomPatterns& random,
                bool every_span) {
  std::optional<thompson::NFA> nfa = testing::nfa_of(hirs, utf8);
  ASSERT_TRUE(nfa);
  Reference ref(hirs);
  for (bool with_prefilter : {false, true}) {
    Engines e = build(*nfa, hirs, with_prefilter);
    for (int h = 0; h < 3; ++h) {
      const std::string haystack = random.haystack(10);
      SearchInput input(haystack);
      const std::size_t n = haystack.size();
      const std::vector<util::SearchSpan> spans = testing::request_spans(n, random, every_span);
      const std::vector<AnchoredMode> modes = testing::request_modes(hirs.size());
      for (const util::SearchSpan& span : spans) {
        input.set_span(span);
        for (const AnchoredMode& mode : modes) {
          input.set_anchored(mode);
          for (bool earliest : {false, true}) {
            input.set_earliest(earliest);
            check_input(e, ref, hirs, utf8, haystack, input, with_prefilter, random.rng());
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(EnginesDifferential, RandomPatternsAgainstReference) {
  testing::RandomPatterns random(20);
  for (int i = 0; i < 400; ++i) {
    std::vector<syntax::hir::Hir> hirs;
    for (std::uint32_t n = 1 + random.below(3); n > 0; --n) hirs.push_back(random.pattern(1 + random.below(3)));
    const bool utf8 = random.below(3) != 0;
    check_case(hirs, utf8, random, i % 8 == 0);
    if (HasFatalFailure()) return;
  }
}

// Hand-picked patterns whose empty rounds, nested repetitions and
// assertions the random ones reach only rarely.
TEST(EnginesDifferential, ChosenPatternsAgainstReference) {
  const char* const patterns[] = {
      "(a*)*", "(a*)+", "(a*?)+", "(a|)*", "(|a)+", "((a)|b)*?c", "(a?){2,3}", "(a*){2,}", "(?:a|())+b",
      "\\b\\w+\\b", "(?-u:\\b\\w+\\b)", "(?m)^a$", "(?Rm)^$", "\\B", "(?-u:\\B)", "\\<a", "a\\>", "\\b{start-half}",
      "(?s).", "(?-u)[\\x80-\\xFF]+", "[^a]*", "(é|e)+", "(?i)é", "x*", "(?:)", "(a)|(a)(b)",
      // Patterns with prefix literals, so the prefilter runs.
      "ab+(c)?", "(ab|ba)a", "a(b*)a", "\\bab\\b", "é+a", "(?i)ab",
  };
  testing::RandomPatterns random(7);
  for (const char* p : patterns) {
    std::optional<syntax::hir::Hir> h = testing::parse_hir(p);
    ASSERT_TRUE(h) << p;
    for (bool utf8 : {true, false}) {
      check_case({*h}, utf8, random, true);
      if (HasFatalFailure()) return;
    }
  }
}

// The patterns with prefix literals above do get a prefilter.
TEST(EnginesDifferential, PrefixLiteralsGiveAPrefilter) {
  for (const char* p : {"ab+(c)?", "(ab|ba)a", "a(b*)a", "\\bab\\b", "é+a", "(?i)ab"}) {
    std::optional<syntax::hir::Hir> h = testing::parse_hir(p);
    ASSERT_TRUE(h) << p;
    EXPECT_TRUE(testing::prefilter_of(MatchKind::LeftmostFirst, std::span(&*h, 1))) << p;
    EXPECT_TRUE(testing::prefilter_of(MatchKind::All, std::span(&*h, 1))) << p;
  }
}

// Neither engine recurses on the pattern: a group nested 20,000 levels deep
// (every level a capture state on the path to the match) is searched with
// a bounded call depth. Rerun under a 512 KiB stack by the test command.
TEST(EnginesDeep, DeeplyNestedGroups) {
  syntax::hir::Hir hir = syntax::hir::Hir::literal(std::string("a"));
  constexpr std::uint32_t kDepth = 20000;
  for (std::uint32_t i = kDepth; i >= 1; --i) {
    hir = syntax::hir::Hir::capture(syntax::hir::Capture(i, std::nullopt, std::move(hir)));
  }
  std::optional<thompson::NFA> nfa = testing::nfa_of(std::span(&hir, 1));
  ASSERT_TRUE(nfa);
  std::vector<Slot> slots(nfa->group_info().slot_len(), 0);
  ASSERT_EQ(slots.size(), 2 * (kDepth + 1));

  // The PikeVM records group 0 only: a row of every slot per state would be
  // quadratic in the depth.
  const PikeVM vm(pikevm::Config(), *nfa);
  pikevm::Cache cache = vm.create_cache();
  std::optional<util::MatchEnd> m = vm.find_slots(cache, SearchInput("xa"), std::span<Slot>(slots).first(2));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->offset, 2u);
  EXPECT_EQ(describe(0, 2, std::span<const Slot>(slots).first(2)), "p0 end 2 slots [1..2]");

  backtrack::Config config;
  config.set_visited_capacity(std::size_t{1} << 20);
  const BoundedBacktracker bt(config, *nfa);
  backtrack::Cache bcache = bt.create_cache();
  auto result = bt.find_slots(bcache, SearchInput("xa"), slots);
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result.value());
  EXPECT_EQ(describe(0, 2, std::span<const Slot>(slots).first(2)), "p0 end 2 slots [1..2]");
  EXPECT_EQ(describe(0, 2, std::span<const Slot>(slots).last(2)), "p0 end 2 slots [1..2]");
}

}  // namespace
}  // namespace zk::regex::nfa
