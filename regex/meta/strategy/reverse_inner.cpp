// The reverse-inner strategy: its construction and the inner-literal search
// with its two minimums.
#include "regex/meta/strategy/reverse_inner.h"

#include <limits>

#include "platform/fatal.h"
#include "regex/meta/reverse_guards.h"
#include "regex/meta/reverse_inner_split.h"
#include "regex/nfa/compiler.h"

namespace zk::regex::meta::strategy {

using util::MatchEnd;
using util::PatternID;
using util::PatternMatch;
using util::SearchInput;
using util::Slot;

namespace {

// Shared by both scan helpers. `new_` refuses a Core without a DFA and a prefix without a reverse
// one, so reaching this message means that rule was broken.
constexpr const char* kNoDfa = "ReverseInner always has a DFA";

}  // namespace

// The option and engine checks come before the split and the compilation, which cost more. Each
// refusal moves the Core back to the caller, who can go on to use it.
platform::Result<std::unique_ptr<ReverseInner>, std::unique_ptr<Core>> ReverseInner::new_(
    std::unique_ptr<Core> core, std::span<const syntax::hir::Hir* const> hirs) {
  const RegexInfo& info = core->info();
  const Config& config = info.config();
  if (!config.get_autopre()) return platform::make_err(std::move(core));
  if (config.get_match_kind() == util::MatchKind::All) return platform::make_err(std::move(core));
  // A match that must begin at the haystack start has a known start, so there is nothing for a
  // reverse scan to find.
  if (info.props_union().look_set_prefix().contains(syntax::hir::Look::Start)) {
    return platform::make_err(std::move(core));
  }
  // `scan_forward` runs on one of these two engines and ends in a fatal error if neither exists.
  if (!core->has_dfa() && !core->has_hybrid()) return platform::make_err(std::move(core));
  // A fast prefix prefilter already skips to candidates as well as the
  // inner one could.
  if (core->pre() && core->pre()->is_fast()) return platform::make_err(std::move(core));
  std::optional<ReverseInnerSplit> split = reverse_inner_split(hirs);
  if (!split) return platform::make_err(std::move(core));
  // A split alone is not enough: `\w+abc\w+` is refused here because the prefix can itself contain
  // the literal, while `[a-z][a-z][0-9]xabc\w+` passes with its fixed-length prefix.
  if (!reverse_inner_guard(split->prefix, split->literals)) return platform::make_err(std::move(core));

  nfa::thompson::Compiler compiler;
  compiler.configure(reverse_nfa_config(config));
  // The prefix alone is compiled, so the reverse automaton begins at the literal's start and ends
  // at a match start. The one-element span points at this local, which outlives the call.
  const syntax::hir::Hir* prefix = &split->prefix;
  nfa::thompson::BuildResult<nfa::thompson::NFA> compiled = compiler.build_from_hirs({&prefix, 1});
  if (!compiled.ok()) return platform::make_err(std::move(core));
  nfa::thompson::NFA nfarev = std::move(compiled).value();

  wrappers::ReverseDFA dfa;
  if (config.get_dfa()) dfa = wrappers::ReverseDFA::new_(info, nfarev);
  wrappers::ReverseHybrid hybrid;
  // The lazy DFA is built only when the dense one is absent, so at most one of the two exists. The
  // cache handling below depends on that.
  if (config.get_hybrid() && !dfa.is_some()) hybrid = wrappers::ReverseHybrid::new_(info, nfarev);
  if (!dfa.is_some() && !hybrid.is_some()) return platform::make_err(std::move(core));
  // The constructor is private, which rules out `std::make_unique`.
  return std::unique_ptr<ReverseInner>(new ReverseInner(std::move(core), std::move(split->preinner),
                                                        std::move(nfarev), std::move(hybrid), std::move(dfa)));
}

void ReverseInner::append_debug(std::string& out) const {
  out += "ReverseInner { core: ";
  core_->append_debug(out);
  out += ", preinner: ";
  preinner_.append_debug(out);
  out += ", nfarev: ";
  nfarev_.append_debug(out);
  out += ", hybrid: ";
  hybrid_.append_debug(out);
  out += ", dfa: ";
  dfa_.append_debug(out);
  out += " }";
}

Cache ReverseInner::create_cache() const {
  Cache cache = core_->create_cache();
  // Stays empty when the dense reverse DFA was built.
  cache.revhybrid = hybrid_.create_cache();
  return cache;
}

void ReverseInner::reset_cache(Cache& cache) const {
  core_->reset_cache(cache);
  if (hybrid_.is_some()) {
    // A lazy engine without its cache means the caller passed a cache not made by this strategy's
    // `create_cache`.
    if (!cache.revhybrid) platform::fatal_internal_error("the reverse-inner lazy DFA cache is absent");
    hybrid_.reset_cache(*cache.revhybrid);
  }
}

std::size_t ReverseInner::memory_usage() const {
  std::size_t total = add_memory_usage(core_->memory_usage(), preinner_.memory_usage());
  total = add_memory_usage(total, nfarev_.memory_usage());
  // The dense reverse DFA is counted when there is one; the states of a lazy one live in the
  // caller's cache.
  if (const wrappers::ReverseDFAEngine* engine = dfa_.engine()) total = add_memory_usage(total, engine->memory_usage());
  return total;
}

// The offset in the returned `MatchEnd` is where the backward scan ended, which is the start of
// the match.
platform::Result<std::optional<MatchEnd>, RetryError> ReverseInner::scan_reverse(Cache& cache,
                                                                                 const SearchInput& input,
                                                                                 std::size_t min_start) const {
  if (const wrappers::ReverseDFAEngine* engine = dfa_.engine()) {
    return engine->try_search_half_rev_limited(input, min_start);
  }
  if (const wrappers::ReverseHybridEngine* engine = hybrid_.engine()) {
    if (!cache.revhybrid) platform::fatal_internal_error("the reverse-inner lazy DFA cache is absent");
    return engine->try_search_half_rev_limited(*cache.revhybrid, input, min_start);
  }
  platform::fatal_internal_error(kNoDfa);
}

// This runs the Core's DFA for the whole pattern, not the prefix. A scan without a match reports
// where it stopped, and `search_inner` needs that position to bound its later work.
platform::Result<StopAtOutcome, RetryError> ReverseInner::scan_forward(Cache& cache, const SearchInput& input) const {
  if (const wrappers::DFAEngine* engine = core_->dfa_engine()) {
    return dense::find_fwd_stop_at(engine->forward(), input);
  }
  if (const wrappers::HybridEngine* engine = core_->hybrid_engine()) {
    if (!cache.hybrid) platform::fatal_internal_error("the lazy DFA caches are absent");
    return hybrid::find_fwd_stop_at(engine->forward(), cache.hybrid->forward, input);
  }
  platform::fatal_internal_error(kNoDfa);
}

// For `\w+\s+abc\w+` over "foo abcd", the literal is found at 4..7, the reverse scan goes from 4
// down to 0, and the forward scan from 0 ends at 8, giving 0..8. A failed candidate moves the loop
// on to the next occurrence.
ReverseInner::InnerResult ReverseInner::search_inner(Cache& cache, const SearchInput& input) const {
  const std::span<const std::uint8_t> haystack = input.haystack();
  util::SearchSpan literal_span = input.span();
  // Both only grow: a reverse scan never reads below `min_match_start`, and
  // no occurrence before `min_literal_start` (read over by a forward scan)
  // is tried.
  std::size_t min_match_start = 0;
  std::size_t min_literal_start = 0;
  for (;;) {
    const std::optional<util::SearchSpan> literal = preinner_.find(haystack, literal_span);
    // A match has to contain an inner literal, so running out of occurrences is a final answer and
    // needs no fallback.
    if (!literal) return std::optional<PatternMatch>();
    // With `\w+\s+ab\w*\s` over "x abzab!", the forward scan from 0 stops at 7 without a match.
    // The next occurrence, at 5, lies below 7, so the search ends as quadratic.
    if (literal->start < min_literal_start) return platform::make_err(RetryError::quadratic());

    // The span ends where the literal starts, and anchoring forces the prefix to end exactly
    // there. The caller's start stays the lower bound.
    SearchInput reverse = input.with_span(util::SearchSpan{input.start(), literal->start});
    reverse.set_anchored(util::AnchoredMode::yes());
    platform::Result<std::optional<MatchEnd>, RetryError> start = scan_reverse(cache, reverse, min_match_start);
    if (!start.ok()) return std::move(start).take_error();
    if (const std::optional<MatchEnd>& found = start.value()) {
      // The forward scan starts again at the match start and may run to the end of the input,
      // since the tail after the literal has yet to be matched.
      SearchInput forward = input.with_span(util::SearchSpan{found->offset, input.end()});
      forward.set_anchored(util::AnchoredMode::pattern(found->pattern));
      platform::Result<StopAtOutcome, RetryError> end = scan_forward(cache, forward);
      if (!end.ok()) return std::move(end).take_error();
      const StopAtOutcome& outcome = end.value();
      if (const MatchEnd* matched = outcome.matched()) {
        if (matched->offset < found->offset) platform::fatal_internal_error("invalid match span");
        return std::optional<PatternMatch>(
            PatternMatch(found->pattern, util::SearchSpan{found->offset, matched->offset}));
      }
      // Set only after a failed forward scan; when the reverse scan finds no start, the old bound
      // stands.
      min_literal_start = outcome.stopped_at();
    }

    if (literal->start == std::numeric_limits<std::size_t>::max()) {
      platform::fatal_internal_error("the literal search position overflows");
    }
    // Stepping one byte, not past the whole literal, keeps overlapping occurrences in view: "aa"
    // in "aaa" is found at 0 and then at 1.
    literal_span.start = literal->start + 1;
    if (literal_span.start >= input.end()) return std::optional<PatternMatch>();
    // In "abc foo abcxyz" the first literal ends at 3. Confirming a start at 4 from the second one
    // would read the byte at 3, so the next reverse scan reports quadratic. With "abc; foo abcxyz"
    // the bound is not crossed and 5..15 is found.
    min_match_start = literal->end;
  }
}

std::optional<PatternMatch> ReverseInner::search(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->search(cache, input);
  InnerResult result = search_inner(cache, input);
  if (result.ok()) return result.value();
  // Quadratic says nothing against the DFAs, so the Core's ordinary search runs. Otherwise a DFA
  // quit or gave up, and the Core's fallback search takes over.
  if (result.error().kind() == RetryError::Kind::Quadratic) return core_->search(cache, input);
  return core_->search_fallback(cache, input);
}

std::optional<MatchEnd> ReverseInner::search_half(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->search_half(cache, input);
  // The end alone is wanted, but the forward scan needs the match start first, so the full inner
  // search runs.
  InnerResult result = search_inner(cache, input);
  if (result.ok()) {
    if (!result.value()) return std::nullopt;
    return MatchEnd{result.value()->pattern(), result.value()->end()};
  }
  if (result.error().kind() == RetryError::Kind::Quadratic) return core_->search_half(cache, input);
  return core_->search_half_fallback(cache, input);
}

bool ReverseInner::is_match(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->is_match(cache, input);
  InnerResult result = search_inner(cache, input);
  if (result.ok()) return result.value().has_value();
  // Both kinds of error take the same fallback here, unlike in the other searches.
  return core_->is_match_fallback(cache, input);
}

std::optional<PatternID> ReverseInner::search_slots(Cache& cache, const SearchInput& input,
                                                    std::span<Slot> slots) const {
  if (input.anchored().is_anchored()) return core_->search_slots(cache, input, slots);
  // Only the implicit groups can be asked for: the whole match serves.
  if (slots.size() <= 2 * core_->nfa().pattern_len()) return slots_of_match(search(cache, input), slots);
  InnerResult result = search_inner(cache, input);
  if (!result.ok()) {
    // The slice still goes to the Core whole, so it fills implicit and explicit groups together.
    if (result.error().kind() == RetryError::Kind::Quadratic) return core_->search_slots(cache, input, slots);
    return core_->search_slots_fallback(cache, input, slots);
  }
  const std::optional<PatternMatch>& m = result.value();
  if (!m) return std::nullopt;
  return core_->search_slots_within(cache, input, m->pattern(), m->span(), slots);
}

}  // namespace zk::regex::meta::strategy
