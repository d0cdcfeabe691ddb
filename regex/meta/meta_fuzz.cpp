// Fuzz target: patterns, a haystack, a span, an anchoring and configuration
// bits; the meta regex under the chosen configuration must give the answers
// of the PikeVM-only configuration through all five searches of the front
// door (see differential.h for what must agree), and both must fail to
// build alike. The groups of a match found are then resolved again by an
// anchored capture search over its span on its pattern, as the printers'
// replacements do, and must agree too. Configurations of engines added
// later join the bits here.
//
// Input: byte 0 holds the configuration bits (backtracker off, prefilters
// off, the All kind, earliest, lazy DFA off, no DFA state limit, the dense
// DFA off with a small lazy DFA cache) and the pattern count; byte 1 the
// anchoring (its top bit turns the one-pass DFA off, the next one sets a
// small DFA state limit unless there is none); bytes 2 and 3 the
// span; the rest is split at NUL bytes into the patterns and the haystack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "regex/meta/builder.h"
#include "regex/meta/core.h"
#include "regex/meta/differential.h"
#include "regex/meta/testing/fuzz_patterns.h"

namespace {

using namespace zk::regex;

[[noreturn]] void fail(const std::string& what, const std::vector<std::string>& patterns, std::string_view haystack,
                       const util::SearchInput* input) {
  std::fprintf(stderr, "%s\n", what.c_str());
  for (const std::string& p : patterns) std::fprintf(stderr, "pattern: %s\n", p.c_str());
  std::fprintf(stderr, "haystack: %zu bytes\n", haystack.size());
  if (input != nullptr) std::fprintf(stderr, "input: %s\n", input->debug().c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || size > 300) return 0;
  const std::uint8_t bits = data[0];
  const std::uint8_t anchoring = data[1];
  const std::uint8_t span_a = data[2];
  const std::uint8_t span_b = data[3];
  const std::size_t pattern_count = 1 + ((bits >> 4) % 3);
  const std::optional<meta::testing::FuzzPatterns> split =
      meta::testing::split_fuzz_patterns(std::span(data + 4, size - 4), 0, pattern_count, 40);
  if (!split || split->haystack.size() > 64) return 0;
  const std::vector<std::string>& parts = split->patterns;
  const std::string& haystack = split->haystack;

  meta::Config base;
  base.set_nfa_size_limit(1 << 20);
  if ((bits & 4) != 0) base.set_match_kind(util::MatchKind::All);
  meta::Config chosen = base;
  if ((bits & 1) != 0) chosen.set_backtrack(false);
  if ((bits & 2) != 0) chosen.set_autopre(false);
  // The dense DFA first for small NFAs (the default), alone with the lazy
  // DFA off, and for NFAs of any size.
  if ((bits & 0x20) != 0) chosen.set_hybrid(false);
  if ((bits & 0x40) != 0) {
    chosen.set_dfa_state_limit(std::nullopt);
  } else if ((anchoring & 0x40) != 0) {
    // A small state limit moves most patterns to the lazy DFA.
    chosen.set_dfa_state_limit(8);
  }
  if ((anchoring & 0x80) != 0) chosen.set_onepass(false);
  // The lazy DFA alone, clearing its small cache often.
  if ((bits & 0x80) != 0) chosen.set_dfa(false).set_hybrid_cache_capacity(4096);
  meta::Config only = base.overwrite(meta::Config()
                                         .set_dfa(false)
                                         .set_hybrid(false)
                                         .set_onepass(false)
                                         .set_backtrack(false)
                                         .set_autopre(false));

  meta::Builder got_builder;
  got_builder.configure(chosen);
  meta::Builder want_builder;
  want_builder.configure(only);
  auto got = got_builder.build_many_from_strings(parts);
  auto want = want_builder.build_many_from_strings(parts);
  if (got.ok() != want.ok()) fail("one configuration failed to build", parts, haystack, nullptr);
  if (!got.ok()) {
    if (got.error().display() != want.error().display()) fail("different build errors", parts, haystack, nullptr);
    return 0;
  }
  const meta::Regex& a = got.value();
  const meta::Regex& b = want.value();
  const meta::Core* core = dynamic_cast<const meta::Core*>(&b.strategy());
  const bool strict = core == nullptr || !core->nfa().is_utf8() || !core->nfa().has_empty();

  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(haystack.data()),
                                            haystack.size());
  const std::string glob_diff = meta::testing::compare_globs(a, b, bytes, strict);
  if (!glob_diff.empty()) fail(glob_diff, parts, haystack, nullptr);

  util::SearchInput input(haystack);
  const std::size_t n = haystack.size();
  const std::size_t end = span_b % (n + 1);
  input.set_span(util::SearchSpan{span_a % (end + 2), end});
  switch (anchoring % 4) {
    case 0: break;
    case 1: input.set_anchored(util::AnchoredMode::yes()); break;
    default:
      input.set_anchored(util::AnchoredMode::pattern(util::PatternID::must((anchoring / 4) % (pattern_count + 1))));
  }
  input.set_earliest((bits & 8) != 0);
  const bool all = (bits & 4) != 0;
  const std::string diff = meta::testing::compare(a, b, input, anchoring % 5, strict, all);
  if (!diff.empty()) fail(diff + " (strategy " + a.strategy_name() + ")", parts, haystack, &input);

  const std::optional<util::PatternMatch> m = b.search(input);
  if (m && !input.earliest()) {
    util::SearchInput groups = input.with_span(m->span());
    groups.set_anchored(util::AnchoredMode::pattern(m->pattern()));
    const std::string group_diff = meta::testing::compare(a, b, groups, anchoring % 5, strict, all);
    if (!group_diff.empty()) {
      fail("anchored capture search: " + group_diff + " (strategy " + a.strategy_name() + ")", parts, haystack,
           &groups);
    }
  }
  return 0;
}
