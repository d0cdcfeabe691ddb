// The dense DFA's search instances and retries, and the pattern-set driver
// over the overlapping search.
#include "regex/dfa/dense_search.h"

#include "platform/fatal.h"
#include "regex/dfa/search.h"
#include "regex/util/utf8_retry.h"

namespace zk::regex::dfa::dense {

using util::MatchEnd;
using util::SearchInput;

// The earliest flag goes in as a template argument and the prefilter as a pointer, so each of the
// four branches enters its loop with both choices already fixed. A null pointer means that there
// is no prefilter; otherwise it is the address of the value held in `pre`.
FindResult find_fwd(const DFA& dfa, const SearchInput& input) {
  const std::optional<meta::prefilter::Prefilter>& pre = dfa.get_prefilter();
  if (pre) {
    if (input.earliest()) return search::find_fwd<true>(dfa, input, &*pre);
    return search::find_fwd<false>(dfa, input, &*pre);
  }
  if (input.earliest()) return search::find_fwd<true>(dfa, input, nullptr);
  return search::find_fwd<false>(dfa, input, nullptr);
}

FindResult find_rev(const DFA& dfa, const SearchInput& input) {
  if (input.earliest()) return search::find_rev<true>(dfa, input);
  return search::find_rev<false>(dfa, input);
}

// Earliest is not split out here. One call takes one step, and a caller that wants to stop at the
// first match does so between steps, as `which_overlapping_matches` does.
OverlapResult find_overlapping_fwd(const DFA& dfa, const SearchInput& input, OverlappingSearchState& state) {
  const std::optional<meta::prefilter::Prefilter>& pre = dfa.get_prefilter();
  return search::find_overlapping_fwd(dfa, input, pre ? &*pre : nullptr, state);
}

// The retry calls plain `find_fwd` and not `find_fwd_checked`: the helper already repeats the
// search while the end splits a code point, and a checked search would nest one retry inside
// another.
FindResult find_fwd_utf8(const DFA& dfa, const SearchInput& input, MatchEnd first) {
  return util::retry_utf8_split_fwd(input, first, first.offset,
                                    [&](const SearchInput& again) { return find_fwd(dfa, again); });
}

// `first.offset` is a match start here, so it is the start that gets tested for a split.
FindResult find_rev_utf8(const DFA& dfa, const SearchInput& input, MatchEnd first) {
  return util::retry_utf8_split_rev(input, first, first.offset,
                                    [&](const SearchInput& again) { return find_rev(dfa, again); });
}

OverlapResult find_overlapping_fwd_utf8(const DFA& dfa, const SearchInput& input, OverlappingSearchState& state) {
  return util::retry_utf8_split_overlapping(input, state, [&](const SearchInput& again, OverlappingSearchState& s) {
    return find_overlapping_fwd(dfa, again, s);
  });
}

// Errors and misses return before `*result.value()` is read, so the order of the tests matters.
// The retry is for empty matches in UTF-8 mode, which can fall inside a code point, such as at
// offset 1 between the two bytes of \xC3\xA9.
FindResult find_fwd_checked(const DFA& dfa, const SearchInput& input) {
  FindResult result = find_fwd(dfa, input);
  if (!result.ok() || !result.value() || !(dfa.has_empty() && dfa.is_utf8())) return result;
  return find_fwd_utf8(dfa, input, *result.value());
}

FindResult find_rev_checked(const DFA& dfa, const SearchInput& input) {
  FindResult result = find_rev(dfa, input);
  if (!result.ok() || !result.value() || !(dfa.has_empty() && dfa.is_utf8())) return result;
  return find_rev_utf8(dfa, input, *result.value());
}

namespace {

// A loaded DFA as the generic loops see it: the same operations, so that the
// borrowed-table searches are copies of their own, kept apart from the
// owned-table instances and compiled without the prefilter paths.
class Borrowed {
 public:
  // Keeps a reference, so the DFA must outlive the wrapper. The static searches build one on the
  // stack for a single call.
  explicit Borrowed(const DFA& dfa) : dfa_(dfa) {}
  util::StateID next_state(util::StateID id, std::uint8_t byte) const { return dfa_.next_state(id, byte); }
  util::StateID next_eoi_state(util::StateID id) const { return dfa_.next_eoi_state(id); }
  const Special& special() const { return dfa_.special(); }
  util::PatternID match_pattern(util::StateID id, std::size_t index) const { return dfa_.match_pattern(id, index); }
  std::size_t match_len(util::StateID id) const { return dfa_.match_len(id); }
  std::span<const std::uint8_t> accelerator(util::StateID id) const { return dfa_.accelerator(id); }
  std::size_t pattern_len() const { return dfa_.pattern_len(); }
  DFA::StartResult start_state_forward_at(const SearchInput& input, std::size_t at) const {
    return dfa_.start_state_forward_at(input, at);
  }
  DFA::StartResult start_state_reverse(const SearchInput& input) const { return dfa_.start_state_reverse(input); }
  std::optional<util::StateID> universal_start_unanchored() const { return dfa_.universal_start_unanchored(); }

 private:
  const DFA& dfa_;
};

}  // namespace

// `Borrowed` is a type of its own, which is what makes the compiler instantiate loops separate
// from those of `find_fwd`. The prefilter argument is null even when the DFA holds a prefilter.
FindResult find_fwd_static(const DFA& dfa, const SearchInput& input) {
  const Borrowed borrowed(dfa);
  if (input.earliest()) return search::find_fwd<true>(borrowed, input, nullptr);
  return search::find_fwd<false>(borrowed, input, nullptr);
}

FindResult find_rev_static(const DFA& dfa, const SearchInput& input) {
  const Borrowed borrowed(dfa);
  if (input.earliest()) return search::find_rev<true>(borrowed, input);
  return search::find_rev<false>(borrowed, input);
}

// Retries go through `find_fwd_static`, so a repeated search stays on the same loops as the first
// one.
FindResult find_fwd_static_utf8(const DFA& dfa, const SearchInput& input, MatchEnd first) {
  return util::retry_utf8_split_fwd(input, first, first.offset,
                                    [&](const SearchInput& again) { return find_fwd_static(dfa, again); });
}

FindResult find_rev_static_utf8(const DFA& dfa, const SearchInput& input, MatchEnd first) {
  return util::retry_utf8_split_rev(input, first, first.offset,
                                    [&](const SearchInput& again) { return find_rev_static(dfa, again); });
}

// Collects pattern IDs one overlapping step at a time, with `state` carrying the position between
// steps. For the patterns a, ab, b and z over "xab" the steps yield 0, 1, 2 and then no match,
// which ends the loop. On an error the IDs inserted so far stay in `patterns`.
OverlapResult DFA::which_overlapping_matches(const SearchInput& input, util::PatternSet& patterns) const {
  OverlappingSearchState state = OverlappingSearchState::start();
  while (true) {
    OverlapResult step = find_overlapping_fwd(*this, input, state);
    if (!step.ok()) return step;
    // This has to come before the test for no match below, because the retry works on the same
    // state and may leave it without a match.
    if (state.current_match && has_empty() && is_utf8()) {
      OverlapResult retried = find_overlapping_fwd_utf8(*this, input, state);
      if (!retried.ok()) return retried;
    }
    if (!state.current_match) return {};
    patterns.insert(state.current_match->pattern);
    // Both tests follow the insert, so an earliest search still records its first match. A full
    // set can gain nothing more, so the rest of the haystack is left unread.
    if (input.earliest() || patterns.is_full()) return {};
  }
}

}  // namespace zk::regex::dfa::dense
