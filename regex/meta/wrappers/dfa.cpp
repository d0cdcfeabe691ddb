// The dense DFA pair: its settings, and the whole-match search that joins
// the forward and the reverse scan.
#include "regex/meta/wrappers/dfa.h"

#include "platform/fatal.h"
#include "regex/dfa/dense_search.h"
#include "regex/util/utf8_retry.h"

namespace zk::regex::meta::wrappers {

using util::MatchEnd;
using util::PatternMatch;
using util::SearchInput;

// The cheap tests come first, since determinising can take time and memory exponential in the
// number of NFA states.
DFA DFA::new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
              const nfa::thompson::NFA& forward, const nfa::thompson::NFA& reverse) {
  const Config& config = info.config();
  if (!config.get_dfa()) return DFA();
  if (const std::optional<std::size_t> limit = config.get_dfa_state_limit(); limit && forward.states_len() > *limit) {
    return DFA();
  }
  std::optional<std::size_t> size_limit = config.get_dfa_size_limit();
  // Four budgets share the limit, determinising and table for each of two DFAs, so a limit of 1000
  // gives 250 apiece. An absent limit stays absent.
  if (size_limit) *size_limit /= 4;

  dfa::dense::Config fwd_config;
  // Start states are specialised only with a prefilter, because their purpose is to let the search
  // notice it is back at a start and run the prefilter.
  fwd_config.set_match_kind(config.get_match_kind())
      .set_prefilter(pre)
      .set_starts_for_each_pattern(true)
      .set_byte_classes(config.get_byte_classes())
      .set_unicode_word_boundary(true)
      .set_specialize_start_states(pre.has_value())
      .set_determinize_size_limit(size_limit)
      .set_dfa_size_limit(size_limit);
  dfa::dense::Config rev_config;
  // The reverse scan must run on to the farthest start, which the All kind allows; leftmost-first
  // could stop at a nearer, preferred one. It starts from a known end, so it needs neither
  // unanchored starts nor a prefilter.
  rev_config.set_match_kind(util::MatchKind::All)
      .set_starts(dfa::StartSupport::Anchored)
      .set_starts_for_each_pattern(true)
      .set_byte_classes(config.get_byte_classes())
      .set_unicode_word_boundary(true)
      .set_specialize_start_states(false)
      .set_determinize_size_limit(size_limit)
      .set_dfa_size_limit(size_limit);

  dfa::dense::Builder fwd_builder;
  fwd_builder.configure(fwd_config);
  platform::Result<dfa::dense::DFA, dfa::dense::BuildError> fwd = fwd_builder.build_from_nfa(forward);
  // The build error is dropped and an absent wrapper returned, which also saves building the
  // reverse DFA. One DFA without the other is never kept.
  if (!fwd.ok()) return DFA();
  dfa::dense::Builder rev_builder;
  rev_builder.configure(rev_config);
  platform::Result<dfa::dense::DFA, dfa::dense::BuildError> rev = rev_builder.build_from_nfa(reverse);
  if (!rev.ok()) return DFA();
  DFA out;
  out.engine_ = std::make_shared<const DFAEngine>(std::move(fwd).value(), std::move(rev).value(),
                                                  config.get_match_kind());
  return out;
}

void DFA::append_debug(std::string& out) const {
  if (!engine_) {
    out += "DFA(None)";
    return;
  }
  out += "DFA(Some(DFAEngine { forward: " + std::to_string(engine_->forward().state_len()) +
         " states, reverse: " + std::to_string(engine_->reverse().state_len()) + " states }))";
}

DFAEngine::SearchResult DFAEngine::try_search(const SearchInput& input) const {
  HalfResult forward = dfa::dense::find_fwd(forward_, input);
  // The UTF-8 retry may move the span start; the reverse scan starts its
  // span where the retry that found the end did, as the NFA engines would.
  std::size_t span_start = input.start();
  // Only a regex that can match empty, in UTF-8 mode, can report an end inside a code point, so
  // other searches skip the retry.
  if (forward.ok() && forward.value() && forward_.has_empty() && forward_.is_utf8()) {
    forward = util::retry_utf8_split_fwd(input, *forward.value(), forward.value()->offset,
                                         [&](const SearchInput& retry) {
                                           // Each retry overwrites this, leaving the start of the
                                           // last one run, which is the one that produced the
                                           // final result.
                                           span_start = retry.start();
                                           return dfa::dense::find_fwd(forward_, retry);
                                         });
  }
  if (!forward.ok()) return std::move(forward).take_error();
  if (!forward.value()) return std::optional<PatternMatch>();
  const MatchEnd end = *forward.value();
  // An end equal to the span start leaves no room for a nonempty match, so the reverse scan is
  // skipped.
  if (end.offset == span_start) return std::optional<PatternMatch>(PatternMatch(end.pattern, {end.offset, end.offset}));
  // An anchored match can begin only at the span start, so the start is already known.
  if (input.anchored().is_anchored() || forward_.is_always_start_anchored()) {
    return std::optional<PatternMatch>(PatternMatch(end.pattern, {span_start, end.offset}));
  }
  // For foo in "xx foo yy" the forward scan ends at 6, and the reverse scan over 0..6, anchored at
  // 6, finds 3, giving 3..6.
  SearchInput back = input.with_span({span_start, end.offset});
  back.set_anchored(util::AnchoredMode::yes());
  // An earliest request applies to the end only. For [a-z]+ing in "nothing" the end is 7, and a
  // reverse scan stopping early would report start 3 instead of 0.
  back.set_earliest(false);
  HalfResult reverse = dfa::dense::find_rev_checked(reverse_, back);
  if (!reverse.ok()) return std::move(reverse).take_error();
  if (!reverse.value()) {
    // The forward retry skipped starts inside a code point whose preferred
    // match was an empty split, while the reverse scan, anchored at the
    // end, reaches back to such a start and drops it. The fallback engines
    // answer this search exactly.
    if (forward_.has_empty() && forward_.is_utf8()) return platform::make_err(util::MatchError::gave_up(end.offset));
    platform::fatal_internal_error("reverse search must match if forward search does");
  }
  const MatchEnd start = *reverse.value();
  if (start.pattern != end.pattern) platform::fatal_internal_error("forward and reverse search must match same pattern");
  if (start.offset > end.offset) platform::fatal_internal_error("invalid match span");
  return std::optional<PatternMatch>(PatternMatch(end.pattern, {start.offset, end.offset}));
}

DFAEngine::HalfResult DFAEngine::try_search_half_fwd(const SearchInput& input) const {
  // The checked search does the retry itself; try_search uses the plain one because it must learn
  // where the retry started.
  return dfa::dense::find_fwd_checked(forward_, input);
}

DFAEngine::OverlapResult DFAEngine::try_which_overlapping_matches(const SearchInput& input,
                                                                  util::PatternSet& patterns) const {
  // These cases need no boundary check between matches here, so the DFA's own overlapping search
  // fills the set in one call.
  if (match_kind_ == util::MatchKind::All || !(forward_.has_empty() && forward_.is_utf8())) {
    return forward_.which_overlapping_matches(input, patterns);
  }
  // The state lives outside the loop because each call resumes from where the previous match left
  // it.
  dfa::OverlappingSearchState state = dfa::OverlappingSearchState::start();
  while (true) {
    OverlapResult step = dfa::dense::find_overlapping_fwd(forward_, input, state);
    if (!step.ok()) return step;
    // No current match means the span is exhausted, which is success even if the set gained
    // nothing.
    if (!state.current_match) return {};
    const std::size_t offset = state.current_match->offset;
    // The check precedes the insert, so a split match never adds its pattern. Patterns inserted by
    // earlier steps remain in the set when this error is returned.
    if (!input.is_char_boundary(offset)) return platform::make_err(util::MatchError::gave_up(offset));
    patterns.insert(state.current_match->pattern);
    // A full set cannot grow, so scanning on would change nothing.
    if (input.earliest() || patterns.is_full()) return {};
  }
}

}  // namespace zk::regex::meta::wrappers
