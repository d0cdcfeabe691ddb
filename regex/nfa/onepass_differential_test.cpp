// The one-pass DFA against the PikeVM on random patterns that build one.
//
// Patterns come from a generator biased towards one-pass shapes (explicit
// groups, alternations whose branches start with distinct bytes, anchored
// starts, repetitions followed by a disjoint byte, the supported assertions)
// and from the general random generator of the engine tests; those that do
// not build are skipped. For every span of random haystacks, every anchoring
// (all patterns, each pattern, one beyond the count), both match kinds, with
// and without `earliest`, the one-pass DFA must report the PikeVM's pattern
// and every slot, for slot lists of every length from 0 to the total (from
// the implicit slots up for a UTF-8 regex that can match empty, which needs
// them).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "regex/nfa/onepass.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/onepass_shapes.h"
#include "regex/nfa/testing/random_patterns.h"

namespace zk::regex::nfa {
namespace {

using util::AnchoredMode;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;
using util::Slot;

struct Built {
  thompson::NFA nfa;
  std::string name;
};

// Every request over `haystack` for one NFA and one DFA per match kind.
void compare_all(const Built& built, const std::string& haystack, std::size_t& compared) {
  const thompson::NFA& nfa = built.nfa;
  const std::size_t total = nfa.group_info().slot_len();
  const std::size_t patterns = nfa.pattern_len();
  const bool needs_implicit = nfa.is_utf8() && nfa.has_empty();
  for (MatchKind kind : {MatchKind::LeftmostFirst, MatchKind::All}) {
    onepass::Config config;
    config.set_match_kind(kind).set_starts_for_each_pattern(true);
    auto dfa = onepass::Builder::build(config, nfa);
    ASSERT_TRUE(dfa.ok()) << built.name << ": " << dfa.error().debug();
    pikevm::Config vm_config;
    vm_config.set_match_kind(kind);
    const PikeVM vm(vm_config, nfa);
    pikevm::Cache vm_cache = vm.create_cache();
    onepass::Cache cache = dfa.value().create_cache();
    std::vector<AnchoredMode> modes = {AnchoredMode::yes()};
    for (std::size_t p = 0; p <= patterns; ++p) modes.push_back(AnchoredMode::pattern(PatternID::must(p)));
    for (std::size_t start = 0; start <= haystack.size(); ++start) {
      for (std::size_t end = start; end <= haystack.size(); ++end) {
        const bool whole = start == 0 && end == haystack.size();
        for (const AnchoredMode mode : modes) {
          for (bool earliest : {false, true}) {
            SearchInput input(haystack);
            input.set_span({start, end});
            input.set_anchored(mode);
            input.set_earliest(earliest);
            const std::size_t first_len = whole ? (needs_implicit ? 2 * patterns : 0) : total;
            for (std::size_t len = first_len; len <= total; ++len) {
              std::vector<Slot> expected(len, 0);
              std::vector<Slot> got(len, 0);
              const std::optional<util::MatchEnd> want = vm.find_slots(vm_cache, input, expected);
              auto found = dfa.value().find_slots(cache, input, got);
              ASSERT_TRUE(found.ok()) << found.error().display();
              const std::optional<PatternID> pid = found.value();
              const std::string where = built.name + " on \"" + testing::hex(haystack) + "\" span " +
                                        std::to_string(start) + ".." + std::to_string(end) + " " + mode.debug() +
                                        (earliest ? " earliest" : "") + " " +
                                        std::string(util::match_kind_name(kind)) + " slots " + std::to_string(len);
              ++compared;
              ASSERT_EQ(pid.has_value(), want.has_value())
                  << where << ": PikeVM " << (want ? "matched" : "did not match") << ", one-pass "
                  << (pid ? "matched " + testing::describe_slots(got) : std::string("did not"));
              if (!pid) continue;
              ASSERT_EQ(pid->as_usize(), want->pattern.as_usize()) << where;
              ASSERT_EQ(testing::describe_slots(got), testing::describe_slots(expected)) << where;
              if (2 * pid->as_usize() + 1 < len) {
                ASSERT_EQ(got[2 * pid->as_usize() + 1], util::slot_of(want->offset)) << where;
              }
            }
          }
        }
      }
    }
  }
}

std::optional<Built> build_of(const std::vector<std::string>& patterns, bool utf8) {
  std::vector<syntax::hir::Hir> hirs;
  std::string name;
  for (const std::string& p : patterns) {
    std::optional<syntax::hir::Hir> hir = testing::parse_hir(p);
    if (!hir) return std::nullopt;
    hirs.push_back(std::move(*hir));
    name += (name.empty() ? "" : ", ") + ("/" + p + "/");
  }
  std::optional<thompson::NFA> nfa = testing::nfa_of(hirs, utf8);
  if (!nfa) return std::nullopt;
  if (!onepass::Builder::build(onepass::Config(), *nfa).ok()) return std::nullopt;
  return Built{std::move(*nfa), name + (utf8 ? " utf8" : "")};
}

TEST(OnePassDifferential, ShapedPatternsAgainstThePikeVM) {
  testing::OnePassShapes shapes(4501);
  std::size_t built_count = 0;
  std::size_t compared = 0;
  for (int round = 0; round < 1500 && built_count < 300; ++round) {
    std::vector<std::string> patterns = {shapes.pattern()};
    if (shapes.below(4) == 0) patterns.push_back(shapes.pattern());
    const std::optional<Built> built = build_of(patterns, shapes.below(3) != 0);
    if (!built) continue;
    ++built_count;
    for (int h = 0; h < 3; ++h) {
      compare_all(*built, shapes.haystack(7), compared);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(built_count, 150u) << "too few one-pass patterns to compare";
  std::printf("%zu one-pass patterns, %zu searches compared\n", built_count, compared);
}

TEST(OnePassDifferential, GeneralRandomPatternsThatBuild) {
  testing::RandomPatterns random(4502);
  std::size_t built_count = 0;
  std::size_t compared = 0;
  for (int round = 0; round < 3000 && built_count < 150; ++round) {
    std::vector<syntax::hir::Hir> hirs = {random.pattern(3)};
    if (random.below(4) == 0) hirs.push_back(random.pattern(2));
    const bool utf8 = random.below(2) == 0;
    std::optional<thompson::NFA> nfa = testing::nfa_of(hirs, utf8);
    if (!nfa || !onepass::Builder::build(onepass::Config(), *nfa).ok()) continue;
    ++built_count;
    std::string name;
    for (const syntax::hir::Hir& h : hirs) {
      std::ostringstream text;
      text << h;
      name += (name.empty() ? "" : ", ") + text.str();
    }
    const Built built{std::move(*nfa), name + (utf8 ? " utf8" : "")};
    for (int h = 0; h < 3; ++h) {
      compare_all(built, random.haystack(6), compared);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(built_count, 50u) << "too few one-pass patterns to compare";
  std::printf("%zu one-pass patterns, %zu searches compared\n", built_count, compared);
}

}  // namespace
}  // namespace zk::regex::nfa
