// The reverse-suffix strategy: its construction conditions, the suffix-first
// start search with its minimum start, the forward confirmation and the
// mapping of each search onto them and onto the Core's operations.
#include "regex/meta/strategy/reverse_suffix.h"

#include <string_view>

#include "platform/fatal.h"
#include "regex/meta/prefilter/extract.h"
#include "regex/meta/reverse_guards.h"
#include "regex/meta/stop_at.h"

namespace zk::regex::meta::strategy {

namespace hir = syntax::hir;
using util::MatchEnd;
using util::PatternID;
using util::PatternMatch;
using util::SearchInput;
using util::Slot;

// Finds matches backwards from a literal: a prefilter hit fixes where a match may end, a reverse
// DFA scan finds its start, and a forward scan settles its real end. `new_` hands the Core back
// unless that route can work. Unanchored searches share `try_search_start`, whose result has three
// outcomes: a start, a definite no, or an error that sends the request to the Core. `search` and
// `search_half` then need `try_fwd_confirm`, while `is_match` stops at the start. Mutable state
// lives in the caller's `Cache`.
platform::Result<std::unique_ptr<ReverseSuffix>, std::unique_ptr<Core>> ReverseSuffix::new_(
    std::unique_ptr<Core> core, std::span<const hir::Hir* const> hirs) {
  const RegexInfo& info = core->info();
  const Config& config = info.config();
  // Moves `core` out, so each use must return at once.
  auto refuse = [&] { return platform::make_err(std::move(core)); };
  if (!config.get_autopre()) return refuse();
  if (config.get_match_kind() == util::MatchKind::All) return refuse();
  if (info.props_union().look_set_prefix().contains(hir::Look::Start)) return refuse();
  // Both scans run on a DFA, and the search helpers treat having neither as fatal.
  if (!core->has_dfa() && !core->has_hybrid()) return refuse();
  // A fast prefix prefilter already leads the Core's own searches.
  if (core->pre() && core->pre()->is_fast()) return refuse();
  const hir::LiteralSeq suffixes = prefilter::extract_suffix_literals(util::MatchKind::LeftmostFirst, hirs);
  if (!suffixes.is_finite() || suffixes.is_empty()) return refuse();
  // One needle must end every match: `\d+(?:ing|ed)` shares no last byte and `\d+(?:ing)?` leaves
  // an empty suffix, so both are refused.
  const std::optional<std::span<const std::uint8_t>> common = suffixes.longest_common_suffix();
  if (!common || common->empty()) return refuse();
  const std::string_view needle(reinterpret_cast<const char*>(common->data()), common->size());
  std::optional<prefilter::Prefilter> pre =
      prefilter::Prefilter::new_from_byte_strings(util::MatchKind::LeftmostFirst, std::span(&needle, 1));
  if (!pre || !pre->is_fast()) return refuse();
  if (!reverse_suffix_guard(hirs, *common)) return refuse();
  // `core` is moved only after the last check, since every refusal must return it intact.
  return std::unique_ptr<ReverseSuffix>(new ReverseSuffix(std::move(core), std::move(*pre)));
}

void ReverseSuffix::append_debug(std::string& out) const {
  out += "ReverseSuffix { core: ";
  core_->append_debug(out);
  out += ", pre: ";
  pre_.append_debug(out);
  out += " }";
}

std::size_t ReverseSuffix::memory_usage() const { return core_->memory_usage() + pre_.memory_usage(); }

// For `\d+ing` in "xing 9ing", the hit at 1..4 has no digit before it, so the search resumes at 2
// with `min_start` 4. The hit at 6..9 then scans back to start 5.
ReverseSuffix::StartResult ReverseSuffix::try_search_start(Cache& cache, const SearchInput& input) const {
  util::SearchSpan literal_span = input.span();
  std::size_t min_start = 0;
  const wrappers::DFAEngine* dense_engine = core_->dfa_engine();
  // The lazy engine is looked up only without a dense one, so exactly one pointer is set past the
  // next check.
  const wrappers::HybridEngine* lazy_engine = dense_engine == nullptr ? core_->hybrid_engine() : nullptr;
  if (dense_engine == nullptr && lazy_engine == nullptr) platform::fatal_internal_error("ReverseSuffix always has a DFA");
  if (lazy_engine != nullptr && !cache.hybrid) platform::fatal_internal_error("the lazy DFA caches are absent");
  while (true) {
    if (literal_span.start >= literal_span.end) return std::optional<MatchEnd>();
    const std::optional<util::SearchSpan> found = pre_.find(input.haystack(), literal_span);
    if (!found) return std::optional<MatchEnd>();
    // The scan may reach back to the input's start, not just to `min_start`: for `\w+\s+x` in "x
    // x", the second hit needs byte 0, below `min_start` 1, and that must surface as an error
    // rather than as no match.
    SearchInput reverse = input.with_span({input.start(), found->end});
    // Anchoring forces the match to end exactly at the occurrence's end.
    reverse.set_anchored(util::AnchoredMode::yes());
    StartResult start = dense_engine != nullptr
                            ? dense::find_rev_limited(dense_engine->reverse(), reverse, min_start)
                            : hybrid::find_rev_limited(lazy_engine->reverse(), cache.hybrid->reverse, reverse, min_start);
    // Errors and found starts both leave the loop; only a clean "none" goes on.
    if (!start.ok() || start.value()) return start;
    // No match ends at this occurrence: look for the next one from one
    // byte past its start, never scanning back over this one again.
    if (found->start == SIZE_MAX) platform::fatal_internal_error("literal span start overflowed");
    // Stepping one byte, not past the whole literal, keeps overlapping hits: with `[a9]aa` in
    // "aaa", the "aa" at 0..2 fails and the one at 1..3 ends the match.
    literal_span.start = found->start + 1;
    min_start = found->end;
  }
}

platform::Result<MatchEnd, RetryError> ReverseSuffix::try_fwd_confirm(Cache& cache, const SearchInput& input,
                                                                      MatchEnd start) const {
  // The span runs to the input's end, not the occurrence's: `\d(?:ing)?ing` in "1inging" is found
  // through the hit ending at 4, but its match ends at 7.
  SearchInput forward = input.with_span({start.offset, input.end()});
  forward.set_anchored(util::AnchoredMode::pattern(start.pattern));
  platform::Result<std::optional<MatchEnd>, util::MatchError> end = std::optional<MatchEnd>();
  if (const wrappers::DFAEngine* engine = core_->dfa_engine()) {
    end = engine->try_search_half_fwd(forward);
  } else if (const wrappers::HybridEngine* engine = core_->hybrid_engine()) {
    if (!cache.hybrid) platform::fatal_internal_error("the lazy DFA caches are absent");
    end = engine->try_search_half_fwd(*cache.hybrid, forward);
  } else {
    platform::fatal_internal_error("ReverseSuffix always has a DFA");
  }
  if (!end.ok()) return platform::make_err(RetryError::fail(RetryError::from_match_error(std::move(end).error())));
  // The reverse scan has already proved a match from this start, so none here means the two DFAs
  // disagree.
  if (!end.value()) platform::fatal_internal_error("suffix match plus reverse match implies there must be a match");
  return *end.value();
}

std::optional<PatternMatch> ReverseSuffix::search(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->search(cache, input);
  StartResult start = try_search_start(cache, input);
  if (!start.ok()) {
    // `Quadratic` only says that this route would reread bytes, so the Core's ordinary search
    // still applies; other errors come from a DFA that stopped, hence the fallback.
    if (start.error().kind() == RetryError::Kind::Quadratic) return core_->search(cache, input);
    return core_->search_fallback(cache, input);
  }
  if (!start.value()) return std::nullopt;
  const MatchEnd s = *start.value();
  const platform::Result<MatchEnd, RetryError> end = try_fwd_confirm(cache, input, s);
  if (!end.ok()) return core_->search_fallback(cache, input);
  if (end.value().offset < s.offset) platform::fatal_internal_error("invalid match span");
  return PatternMatch(s.pattern, {s.offset, end.value().offset});
}

std::optional<MatchEnd> ReverseSuffix::search_half(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->search_half(cache, input);
  StartResult start = try_search_start(cache, input);
  if (!start.ok()) {
    if (start.error().kind() == RetryError::Kind::Quadratic) return core_->search_half(cache, input);
    return core_->search_half_fallback(cache, input);
  }
  if (!start.value()) return std::nullopt;
  // The start's offset is not the answer, and the occurrence's end may fall short of the match's,
  // so the forward scan is needed even for an end alone.
  const platform::Result<MatchEnd, RetryError> end = try_fwd_confirm(cache, input, *start.value());
  if (!end.ok()) return core_->search_half_fallback(cache, input);
  return end.value();
}

bool ReverseSuffix::is_match(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->is_match(cache, input);
  StartResult start = try_search_start(cache, input);
  // Either kind of error takes the fallback here, unlike in the other searches.
  if (!start.ok()) return core_->is_match_fallback(cache, input);
  return start.value().has_value();
}

std::optional<PatternID> ReverseSuffix::search_slots(Cache& cache, const SearchInput& input,
                                                     std::span<Slot> slots) const {
  if (input.anchored().is_anchored()) return core_->search_slots(cache, input, slots);
  // Only the implicit groups can be asked for: the whole match serves.
  if (slots.size() <= 2 * core_->nfa().pattern_len()) {
    const std::optional<PatternMatch> m = search(cache, input);
    if (!m) return std::nullopt;
    write_match_slots(*m, slots);
    return m->pattern();
  }
  StartResult start = try_search_start(cache, input);
  if (!start.ok()) {
    if (start.error().kind() == RetryError::Kind::Quadratic) return core_->search_slots(cache, input, slots);
    return core_->search_slots_fallback(cache, input, slots);
  }
  if (!start.value()) return std::nullopt;
  // No forward confirmation comes first: the Core resolves the end and the groups itself, from the
  // known start and pattern.
  return core_->search_slots_within(cache, input, start.value()->pattern, {start.value()->offset, input.end()}, slots);
}

void ReverseSuffix::which_overlapping_matches(Cache& cache, const SearchInput& input,
                                              util::PatternSet& patterns) const {
  // The suffix route yields one leftmost match, which cannot answer for every overlapping one.
  core_->which_overlapping_matches(cache, input, patterns);
}

}  // namespace zk::regex::meta::strategy
