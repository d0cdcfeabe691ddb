// The lazy DFA wrapper: the meta settings of both DFAs, and the full,
// half and overlapping searches over them.
#include "regex/meta/wrappers/hybrid.h"

#include "platform/fatal.h"
#include "regex/hybrid/search.h"
#include "regex/util/utf8_retry.h"

namespace zk::regex::meta::wrappers {

using util::MatchEnd;
using util::MatchError;
using util::PatternMatch;
using util::SearchInput;

regex::hybrid::Config lazy_dfa_config(const Config& config) {
  regex::hybrid::Config out;
  out.set_starts_for_each_pattern(true)
      .set_byte_classes(config.get_byte_classes())
      .set_unicode_word_boundary(true)
      .set_cache_capacity(config.get_hybrid_cache_capacity())
      .set_skip_cache_capacity_check(false)
      .set_minimum_cache_clear_count(3)
      .set_minimum_bytes_per_state(10);
  return out;
}

namespace {

// Whether a match of `dfa` must be checked for splitting a code point.
bool needs_utf8_retry(const regex::hybrid::DFA& dfa) { return dfa.nfa().is_utf8() && dfa.nfa().has_empty(); }

}  // namespace

std::optional<HybridEngine> HybridEngine::new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                                               const nfa::thompson::NFA& forward,
                                               const nfa::thompson::NFA& reverse) {
  const Config& config = info.config();
  regex::hybrid::Config forward_config = lazy_dfa_config(config);
  forward_config.set_match_kind(config.get_match_kind()).set_prefilter(pre).set_specialize_start_states(pre.has_value());
  regex::hybrid::Builder forward_builder;
  forward_builder.configure(forward_config);
  platform::Result<regex::hybrid::DFA, regex::hybrid::BuildError> fwd = forward_builder.build_from_nfa(forward);
  if (!fwd.ok()) return std::nullopt;

  regex::hybrid::Config reverse_config = lazy_dfa_config(config);
  reverse_config.set_match_kind(util::MatchKind::All)
      .set_prefilter(std::nullopt)
      .set_specialize_start_states(false);
  regex::hybrid::Builder reverse_builder;
  reverse_builder.configure(reverse_config);
  platform::Result<regex::hybrid::DFA, regex::hybrid::BuildError> rev = reverse_builder.build_from_nfa(reverse);
  if (!rev.ok()) return std::nullopt;
  return HybridEngine(std::move(fwd).value(), std::move(rev).value(),
                      config.get_match_kind() == util::MatchKind::All);
}

HybridEngine::HalfResult HybridEngine::try_search_half_fwd(HybridCache& cache, const SearchInput& input) const {
  if (all_kind_) return platform::make_err(MatchError::gave_up(input.start()));
  HalfResult found = regex::hybrid::find_fwd(forward_, cache.forward, input);
  if (!found.ok() || !found.value() || !needs_utf8_retry(forward_)) return found;
  return regex::hybrid::find_fwd_utf8(forward_, cache.forward, input, *found.value());
}

HybridEngine::SearchResult HybridEngine::try_search(HybridCache& cache, const SearchInput& input) const {
  if (all_kind_) return platform::make_err(MatchError::gave_up(input.start()));
  HalfResult end = regex::hybrid::find_fwd(forward_, cache.forward, input);
  // The UTF-8 retry may move the span start; the reverse scan starts its
  // span where the retry that found the end did, as the NFA engines would.
  std::size_t span_start = input.start();
  if (end.ok() && end.value() && needs_utf8_retry(forward_)) {
    end = util::retry_utf8_split_fwd(input, *end.value(), end.value()->offset, [&](const SearchInput& retry) {
      span_start = retry.start();
      return regex::hybrid::find_fwd(forward_, cache.forward, retry);
    });
  }
  if (!end.ok()) return platform::make_err(end.error());
  if (!end.value()) return std::optional<PatternMatch>();
  const MatchEnd half = *end.value();
  if (half.offset == span_start) return std::optional<PatternMatch>(PatternMatch(half.pattern, {half.offset, half.offset}));
  if (input.anchored().is_anchored() || forward_.nfa().is_always_start_anchored()) {
    return std::optional<PatternMatch>(PatternMatch(half.pattern, {span_start, half.offset}));
  }
  SearchInput backward = input.with_span({span_start, half.offset});
  backward.set_anchored(util::AnchoredMode::yes());
  backward.set_earliest(false);
  // No UTF-8 retry here: the end is on a boundary, so an empty match is
  // too, and a longer match keeps its start as the NFA engines report it.
  HalfResult start = regex::hybrid::find_rev(reverse_, cache.reverse, backward);
  if (!start.ok()) return platform::make_err(start.error());
  if (!start.value()) platform::fatal_internal_error("reverse search must match if forward search does");
  const std::size_t offset = start.value()->offset;
  if (offset > half.offset) platform::fatal_internal_error("invalid match span");
  return std::optional<PatternMatch>(PatternMatch(half.pattern, {offset, half.offset}));
}

HybridEngine::OverlapResult HybridEngine::try_which_overlapping_matches(HybridCache& cache, const SearchInput& input,
                                                                        util::PatternSet& patterns) const {
  regex::hybrid::OverlappingSearchState state = regex::hybrid::OverlappingSearchState::start();
  for (;;) {
    OverlapResult step = regex::hybrid::find_overlapping_fwd(forward_, cache.forward, input, state);
    if (step.ok() && state.current_match && needs_utf8_retry(forward_) && !all_kind_) {
      // Leftmost-first: the DFA has dropped the threads behind a match
      // inside a character, which the NFA engines pass over and keep
      // searching with; only the fallback answers such an input exactly.
      const std::size_t offset = state.current_match->offset;
      if (!input.is_char_boundary(offset)) return platform::make_err(MatchError::gave_up(offset));
    } else if (step.ok() && state.current_match && needs_utf8_retry(forward_)) {
      if (input.anchored().is_anchored()) {
        // Dropping a match inside a character would end an anchored search
        // there and lose later matches: step past it instead.
        if (!input.is_char_boundary(state.current_match->offset)) continue;
      } else {
        step = regex::hybrid::find_overlapping_fwd_utf8(input, state, forward_, cache.forward);
      }
    }
    if (!step.ok()) return step;
    if (!state.current_match) return {};
    const util::PatternID pid = state.current_match->pattern;
    if (pid.as_usize() < patterns.capacity()) patterns.insert(pid);
    if (input.earliest() || patterns.is_full()) return {};
  }
}

void HybridEngine::append_debug(std::string& out) const {
  out += "HybridEngine(Regex { forward: ";
  forward_.append_debug(out);
  out += ", reverse: ";
  reverse_.append_debug(out);
  out += " })";
}

Hybrid Hybrid::new_(const RegexInfo& info, const std::optional<prefilter::Prefilter>& pre,
                    const nfa::thompson::NFA& forward, const nfa::thompson::NFA& reverse) {
  Hybrid out;
  if (!info.config().get_hybrid()) return out;
  out.engine_ = HybridEngine::new_(info, pre, forward, reverse);
  return out;
}

void Hybrid::append_debug(std::string& out) const {
  if (!engine_) {
    out += "Hybrid(None)";
    return;
  }
  out += "Hybrid(Some(";
  engine_->append_debug(out);
  out += "))";
}

}  // namespace zk::regex::meta::wrappers
