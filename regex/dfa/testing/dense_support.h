// Test support: dense DFAs of pattern texts, every span and anchored mode of
// a haystack, and the consistency checks every test asserts after a build
// (the special ranges, the accelerator count, the start table naming valid
// states).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/nfa/compiler.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::dfa::testing {

// The NFA of `patterns` (reversed and without captures when asked), with
// the line terminator `terminator`; none when one does not parse or build.
inline std::optional<nfa::thompson::NFA> nfa_of(const std::vector<syntax::hir::Hir>& hirs, bool reverse,
                                                std::uint8_t terminator = '\n', bool utf8 = true) {
  return nfa::testing::nfa_of(hirs, utf8, terminator, reverse);
}

inline std::vector<syntax::hir::Hir> hirs_of(const std::vector<std::string>& patterns) {
  std::vector<syntax::hir::Hir> hirs;
  for (const std::string& p : patterns) {
    std::optional<syntax::hir::Hir> h = nfa::testing::parse_hir(p);
    if (!h) ADD_FAILURE() << "pattern does not parse: " << p;
    hirs.push_back(h ? std::move(*h) : syntax::hir::Hir::empty());
  }
  return hirs;
}

// Calls `visit(input, at)` for every span of `haystack` in every anchored
// mode: unanchored, anchored, each of `patterns` patterns and one beyond the
// count; `at` names the input for failure messages. Stops at the first
// fatal failure of the calling test.
template <class Visit>
void for_each_input(const std::string& haystack, std::size_t patterns, const std::string& where, Visit visit) {
  for (std::size_t start = 0; start <= haystack.size(); ++start) {
    for (std::size_t end = start; end <= haystack.size(); ++end) {
      for (std::size_t mode = 0; mode < patterns + 3; ++mode) {
        util::SearchInput input(haystack);
        input.set_span({start, end});
        if (mode == 1) input.set_anchored(util::AnchoredMode::yes());
        if (mode >= 2) input.set_anchored(util::AnchoredMode::pattern(util::PatternID::new_unchecked(mode - 2)));
        const std::string at = where + "\nhaystack: " + nfa::testing::hex(haystack) + "\ninput: " + input.debug();
        visit(input, at);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Fails the calling test unless `dfa`'s ranges, accelerators and start
// entries are consistent.
inline void expect_consistent(const dense::DFA& dfa, const std::string& where) {
  const Special& s = dfa.special();
  EXPECT_FALSE(s.validate()) << *s.validate() << "\n" << s.debug() << "\n" << where;
  EXPECT_FALSE(s.validate_state_len(dfa.state_len(), dfa.stride2())) << s.debug() << "\n" << where;
  const std::size_t accel_states =
      s.accels() ? (s.max_accel.as_usize() - s.min_accel.as_usize()) / dfa.stride() + 1 : 0;
  EXPECT_EQ(dfa.accelerators().len(), accel_states) << where;
  for (util::StateID id : dfa.start_table()) {
    EXPECT_LT(id.as_usize() >> dfa.stride2(), dfa.state_len()) << where;
    EXPECT_EQ(id.as_usize() % dfa.stride(), 0u) << where;
    EXPECT_FALSE(dfa.is_match_state(id)) << "start state " << id.debug() << " is a match state\n" << where;
  }
  const std::size_t matches =
      s.matches() ? (s.max_match.as_usize() - s.min_match.as_usize()) / dfa.stride() + 1 : 0;
  EXPECT_EQ(dfa.slices().size(), 2 * matches) << where;
}

// The dense DFA of `nfa` with `config`, Unicode word boundaries allowed
// (as quit bytes) and a 1 MiB limit; none when the limit refuses it, which
// is the one build error allowed. Fails the calling test unless the DFA is
// consistent.
inline std::optional<dense::DFA> build_limited(const nfa::thompson::NFA& nfa, dense::Config config,
                                               const std::string& where) {
  config.set_unicode_word_boundary(true).set_dfa_size_limit(std::size_t{1} << 20);
  dense::Builder builder;
  builder.configure(config);
  platform::Result<dense::DFA, dense::BuildError> dfa = builder.build_from_nfa(nfa);
  if (!dfa.ok()) {
    EXPECT_EQ(dfa.error().kind(), dense::BuildError::Kind::DFAExceededSizeLimit) << dfa.error().debug() << where;
    return std::nullopt;
  }
  expect_consistent(dfa.value(), where);
  return std::move(dfa).value();
}

}  // namespace zk::regex::dfa::testing
