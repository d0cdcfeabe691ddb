// The Core strategy: building its engines, the DFA-first searches with their
// retries, and the fallback searches over the NFA engines.
#include "regex/meta/core.h"

#include <limits>

#include "platform/fatal.h"
#include "regex/meta/retry.h"
#include "regex/nfa/compiler.h"
#include "regex/util/option_debug.h"

namespace zk::regex::meta {

using util::MatchEnd;
using util::PatternID;
using util::PatternMatch;
using util::SearchInput;
using util::Slot;

namespace {

// The bytes of a PikeVM cache's two slot tables at full width: one row of
// every slot per state, in each of the current and next tables.
std::uint64_t pikevm_slot_table_bytes(const nfa::thompson::NFA& nfa) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t per_state = 2 * sizeof(Slot);
  const std::uint64_t states = nfa.states_len();
  const std::uint64_t slots = nfa.group_info().slot_len();
  // Dividing the maximum instead of multiplying first finds an overflow without causing one, and
  // the test for zero states guards the division. A product too large for 64 bits is reported as
  // the maximum. If a Slot took 8 bytes, 1000 states with 20 slots would give 16 * 1000 * 20 =
  // 320000 bytes.
  if (states != 0 && slots > kMax / per_state / states) return kMax;
  return per_state * states * slots;
}

}  // namespace

nfa::thompson::Config forward_nfa_config(const Config& config) {
  nfa::thompson::Config out;
  util::LookMatcher looks;
  looks.set_line_terminator(config.get_line_terminator());
  const std::optional<std::size_t> limit = config.get_nfa_size_limit();
  // A limit of none stays absent, which also switches off the slot table check in Core::new_.
  out.set_nfa_size_limit(limit ? std::optional<std::uint64_t>(*limit) : std::nullopt)
      .set_utf8(config.get_utf8_empty())
      .set_reverse(false)
      .set_shrink(false)
      .set_which_captures(config.get_which_captures())
      .set_look_matcher(looks);
  return out;
}

nfa::thompson::Config reverse_nfa_config(const Config& config) {
  nfa::thompson::Config out = forward_nfa_config(config);
  // The reverse NFA goes only into the DFAs, which report match bounds; groups are resolved by
  // engines on the forward NFA, so captures here would only add states. The size limit is
  // inherited and applies to each NFA separately.
  out.set_reverse(true).set_which_captures(WhichCaptures::None);
  return out;
}

platform::Result<std::unique_ptr<Core>, BuildError> Core::new_(RegexInfo info,
                                                               std::optional<prefilter::Prefilter> pre,
                                                               std::span<const syntax::hir::Hir* const> hirs) {
  // A reference into info, so info must not be moved before the return statement at the end.
  const Config& config = info.config();
  const nfa::thompson::Config forward_config = forward_nfa_config(config);
  nfa::thompson::Compiler forward_compiler;
  forward_compiler.configure(forward_config);
  nfa::thompson::BuildResult<nfa::thompson::NFA> forward = forward_compiler.build_from_hirs(hirs);
  if (!forward.ok()) return platform::make_err(BuildError::nfa(std::move(forward).error()));
  nfa::thompson::NFA nfa = std::move(forward).value();

  // A capture search keeps two tables of states × slots; with many groups
  // that product, not the NFA, is what a search would allocate.
  const std::optional<std::uint64_t> limit = forward_config.get_nfa_size_limit();
  // Patterns without explicit groups skip this check, and tables of exactly the limit still pass.
  if (limit && nfa.group_info().explicit_slot_len() > 0 && pikevm_slot_table_bytes(nfa) > *limit) {
    return platform::make_err(BuildError::nfa(nfa::thompson::BuildError::exceeded_size_limit(*limit)));
  }

  wrappers::PikeVM pikevm = wrappers::PikeVM::new_(info, pre, nfa);
  wrappers::BoundedBacktracker backtrack = wrappers::BoundedBacktracker::new_(info, pre, nfa);
  wrappers::OnePass onepass = wrappers::OnePass::new_(info, nfa);

  std::optional<nfa::thompson::NFA> nfarev;
  wrappers::Hybrid hybrid;
  wrappers::DFA dfa;
  // With both DFAs turned off there is no reverse NFA, both wrappers stay empty, and every search
  // goes to the fallback engines.
  if (config.get_hybrid() || config.get_dfa()) {
    const nfa::thompson::Config reverse_config = reverse_nfa_config(config);
    nfa::thompson::Compiler reverse_compiler;
    reverse_compiler.configure(reverse_config);
    nfa::thompson::BuildResult<nfa::thompson::NFA> reverse = reverse_compiler.build_from_hirs(hirs);
    if (!reverse.ok()) return platform::make_err(BuildError::nfa(std::move(reverse).error()));
    nfarev.emplace(std::move(reverse).value());
    if (config.get_dfa()) dfa = wrappers::DFA::new_(info, pre, nfa, *nfarev);
    // The lazy DFA is built only when there is no dense one, whether that was turned off or its
    // construction gave none, so a Core holds at most one of the two.
    if (config.get_hybrid() && !dfa.is_some()) hybrid = wrappers::Hybrid::new_(info, pre, nfa, *nfarev);
  }
  return std::unique_ptr<Core>(new Core(std::move(info), std::move(pre), std::move(nfa), std::move(nfarev),
                                        std::move(pikevm), std::move(backtrack), std::move(onepass),
                                        std::move(hybrid), std::move(dfa)));
}

void Core::append_debug(std::string& out) const {
  out += "Core { info: ";
  info_.append_debug(out);
  // Generic because it prints both the prefilter and the reverse NFA.
  const auto append = [](std::string& o, const auto& value) { value.append_debug(o); };
  out += ", pre: ";
  util::append_debug_option(out, pre_, append);
  out += ", nfa: ";
  nfa_.append_debug(out);
  out += ", nfarev: ";
  util::append_debug_option(out, nfarev_, append);
  out += ", pikevm: ";
  pikevm_.append_debug(out);
  out += ", backtrack: ";
  backtrack_.append_debug(out);
  out += ", onepass: ";
  onepass_.append_debug(out);
  out += ", hybrid: ";
  hybrid_.append_debug(out);
  out += ", dfa: ";
  dfa_.append_debug(out);
  out += " }";
}

// The one-pass and lazy DFA caches are made here because searches treat their absence as a fatal
// error. Those of the PikeVM and the backtracker stay absent until pikevm_cache or backtrack_cache
// first needs them.
Cache Core::create_cache() const {
  Cache cache(nfa_.group_info());
  cache.onepass = onepass_.create_cache();
  cache.hybrid = hybrid_.create_cache();
  return cache;
}

void Core::reset_cache(Cache& cache) const {
  // Going through pikevm_cache creates the cache if no search has done so yet; the backtracker's
  // is passed on as an optional, absent or not.
  pikevm_.reset_cache(pikevm_cache(cache));
  backtrack_.reset_cache(cache.backtrack);
  if (onepass_.is_some()) {
    if (!cache.onepass) platform::fatal_internal_error("the one-pass cache is absent");
    onepass_.reset_cache(cache.onepass);
  }
  if (hybrid_.is_some()) {
    if (!cache.hybrid) platform::fatal_internal_error("the lazy DFA caches are absent");
    hybrid_.reset_cache(*cache.hybrid);
  }
}

// Adds up what the strategy itself holds; the working memory of searches is counted by
// Cache::memory_usage.
std::size_t Core::memory_usage() const {
  std::size_t total = 0;
  auto add = [&](std::size_t bytes) { total = add_memory_usage(total, bytes); };
  // One entry per pattern plus one more, so three patterns count as four.
  add((info_.pattern_len() + 1) * sizeof(syntax::hir::PropertiesI));
  if (pre_) add(pre_->memory_usage());
  add(nfa_.memory_usage());
  if (nfarev_) add(nfarev_->memory_usage());
  if (const wrappers::OnePassEngine* engine = onepass_.engine()) add(engine->memory_usage());
  if (const wrappers::DFAEngine* engine = dfa_.engine()) add(engine->memory_usage());
  return total;
}

// Runs the dense DFA's `dfa_scan` or else the lazy DFA's `hybrid_scan` on
// `input`; a DFA that stops early, or none at all, leaves the answer to
// the fallback engines.
template <class Out, class DenseScan, class LazyScan>
Core::Scan Core::scan_with_dfa(Cache& cache, const SearchInput& input, std::optional<Out>& out, DenseScan dense_scan,
                               LazyScan lazy_scan) const {
  // get returns null when there is no engine or it does not take this input. If a dense DFA exists
  // but declines, the lazy one is absent too, and the result is Fallback.
  if (const wrappers::DFAEngine* engine = dfa_.get(input)) {
    auto result = dense_scan(*engine);
    if (result.ok()) {
      // An empty result is an answer as well: it means no match, and callers must not search
      // again. On Fallback, out is left as it was.
      out = std::move(result).value();
      return Scan::Answered;
    }
    // The converted error is not used; whatever stopped the DFA, the caller runs the fallback
    // engines on the same input.
    RetryError::from_match_error(std::move(result).error());
    return Scan::Fallback;
  }
  if (const wrappers::HybridEngine* engine = hybrid_.get(input)) {
    if (!cache.hybrid) platform::fatal_internal_error("the lazy DFA caches are absent");
    auto result = lazy_scan(*engine, *cache.hybrid);
    if (result.ok()) {
      out = std::move(result).value();
      return Scan::Answered;
    }
    RetryError::from_match_error(std::move(result).error());
    return Scan::Fallback;
  }
  return Scan::Fallback;
}

Core::Scan Core::try_search(Cache& cache, const SearchInput& input, std::optional<PatternMatch>& out) const {
  return scan_with_dfa(
      cache, input, out, [&](const wrappers::DFAEngine& engine) { return engine.try_search(input); },
      [&](const wrappers::HybridEngine& engine, wrappers::HybridCache& hybrid) {
        return engine.try_search(hybrid, input);
      });
}

// Needs only the forward scan, as a MatchEnd holds the pattern and the end but no start.
Core::Scan Core::try_search_half(Cache& cache, const SearchInput& input, std::optional<MatchEnd>& out) const {
  return scan_with_dfa(
      cache, input, out, [&](const wrappers::DFAEngine& engine) { return engine.try_search_half_fwd(input); },
      [&](const wrappers::HybridEngine& engine, wrappers::HybridCache& hybrid) {
        return engine.try_search_half_fwd(hybrid, input);
      });
}

std::optional<PatternMatch> Core::search(Cache& cache, const SearchInput& input) const {
  std::optional<PatternMatch> out;
  if (try_search(cache, input, out) == Scan::Answered) return out;
  return search_fallback(cache, input);
}

std::optional<MatchEnd> Core::search_half(Cache& cache, const SearchInput& input) const {
  std::optional<MatchEnd> out;
  if (try_search_half(cache, input, out) == Scan::Answered) return out;
  return search_half_fallback(cache, input);
}

// Only the existence of a match counts, so the half search is enough and its end is dropped.
bool Core::is_match(Cache& cache, const SearchInput& input) const {
  std::optional<MatchEnd> out;
  if (try_search_half(cache, input, out) == Scan::Answered) return out.has_value();
  return is_match_fallback(cache, input);
}

// Takes the cheapest route to the slots asked for. Each pattern has two implicit slots, its start
// and end, so with three patterns up to 6 slots are filled from a plain search, while 7 or more
// need an engine that tracks groups.
std::optional<PatternID> Core::search_slots(Cache& cache, const SearchInput& input,
                                            std::span<Slot> slots) const {
  // Only the implicit groups can be asked for: the whole match serves.
  if (slots.size() <= 2 * nfa_.pattern_len()) return slots_of_match(search(cache, input), slots);
  // The one-pass engine fills the groups in its own scan, so finding the match with a DFA first
  // would be extra work.
  if (onepass_.get(input) != nullptr) return search_slots_fallback(cache, input, slots);
  std::optional<PatternMatch> m;
  if (try_search(cache, input, m) == Scan::Fallback) return search_slots_fallback(cache, input, slots);
  // The DFA's "no match" is final, so no slower engine runs at all.
  if (!m) return std::nullopt;
  // Resolve the groups over the match alone, anchored on its pattern.
  const std::optional<PatternID> pid = search_slots_within(cache, input, m->pattern(), m->span(), slots);
  // The DFA has just matched this pattern over this span, so an empty result means that the
  // engines disagree.
  if (!pid) platform::fatal_internal_error("should find a match");
  return pid;
}

// Works on a copy of the input. If pattern 2 matched from 10 to 15, only that range is searched
// again, for pattern 2 alone. The engines are asked anew with the narrowed input, so one that
// declined the whole input may accept this.
std::optional<PatternID> Core::search_slots_within(Cache& cache, const SearchInput& input, PatternID pattern,
                                                   util::SearchSpan span, std::span<Slot> slots) const {
  SearchInput narrowed = input.with_span(span);
  narrowed.set_anchored(util::AnchoredMode::pattern(pattern));
  return search_slots_fallback(cache, narrowed, slots);
}

void Core::which_overlapping_matches(Cache& cache, const SearchInput& input, util::PatternSet& patterns) const {
  // A leftmost-first PikeVM stops once the set holds a pattern, so after a
  // failed DFA run it must start from the set as the caller gave it, not
  // from the patterns the DFA found before it stopped.
  std::optional<util::PatternSet> before;
  // The copy is made only if a DFA exists that could write to the set. Under other match kinds the
  // patterns a stopped DFA has added stay, and the PikeVM adds to them.
  if (info_.config().get_match_kind() == util::MatchKind::LeftmostFirst && (dfa_.is_some() || hybrid_.is_some())) {
    before = patterns;
  }
  if (const wrappers::DFAEngine* engine = dfa_.get(input)) {
    wrappers::DFAEngine::OverlapResult result = engine->try_which_overlapping_matches(input, patterns);
    if (result.ok()) return;
    RetryError::from_match_error(std::move(result).error());
  } else if (const wrappers::HybridEngine* engine = hybrid_.get(input)) {
    if (!cache.hybrid) platform::fatal_internal_error("the lazy DFA caches are absent");
    wrappers::HybridEngine::OverlapResult result =
        engine->try_which_overlapping_matches(*cache.hybrid, input, patterns);
    if (result.ok()) return;
    RetryError::from_match_error(std::move(result).error());
  }
  if (before) patterns = std::move(*before);
  // Calls the PikeVM directly because search_slots_fallback reports a single pattern, not a set.
  pikevm_.get().which_patterns_match(pikevm_cache(cache), input, patterns);
}

std::optional<PatternMatch> Core::search_fallback(Cache& cache, const SearchInput& input) const {
  // Cleared before the slots are written and set again after, so an earlier search's pattern is
  // not paired with new slots. A failed search leaves no pattern, and so no match.
  cache.captures.set_pattern(std::nullopt);
  const std::optional<PatternID> pid = search_slots_fallback(cache, input, cache.captures.slots_mut());
  cache.captures.set_pattern(pid);
  return cache.captures.get_match();
}

// Runs the full fallback search and drops the start, so it costs as much as search_fallback.
std::optional<MatchEnd> Core::search_half_fallback(Cache& cache, const SearchInput& input) const {
  const std::optional<PatternMatch> m = search_fallback(cache, input);
  if (!m) return std::nullopt;
  return MatchEnd{m->pattern(), m->end()};
}

bool Core::is_match_fallback(Cache& cache, const SearchInput& input) const {
  if (const wrappers::OnePassEngine* engine = onepass_.get(input)) {
    if (!cache.onepass) platform::fatal_internal_error("the one-pass cache is absent");
    // The empty span asks for no slots; only whether a pattern comes back matters.
    return engine->search_slots(*cache.onepass, input, {}).has_value();
  }
  // Any match will do, so the backtracker and the PikeVM may stop at the first one they find; the
  // one-pass engine above gets the input unchanged.
  SearchInput earliest = input;
  earliest.set_earliest(true);
  if (const wrappers::BoundedBacktrackerEngine* engine = backtrack_.get(input)) {
    return engine->search_slots(backtrack_cache(cache), earliest, {}).has_value();
  }
  return pikevm_.get().search_slots(pikevm_cache(cache), earliest, {}).has_value();
}

// Tries the engines in a fixed order: one-pass, backtracker, PikeVM. The first two may decline an
// input, but the PikeVM is used without a test, so there is always an engine to answer.
std::optional<PatternID> Core::search_slots_fallback(Cache& cache, const SearchInput& input,
                                                     std::span<Slot> slots) const {
  if (const wrappers::OnePassEngine* engine = onepass_.get(input)) {
    if (!cache.onepass) platform::fatal_internal_error("the one-pass cache is absent");
    return engine->search_slots(*cache.onepass, input, slots);
  }
  if (const wrappers::BoundedBacktrackerEngine* engine = backtrack_.get(input)) {
    return engine->search_slots(backtrack_cache(cache), input, slots);
  }
  return pikevm_.get().search_slots(pikevm_cache(cache), input, slots);
}

// Made by the first search that needs it and then kept in the cache for later ones.
nfa::pikevm::Cache& Core::pikevm_cache(Cache& cache) const {
  if (!cache.pikevm) cache.pikevm.emplace(pikevm_.create_cache());
  return *cache.pikevm;
}

nfa::backtrack::Cache& Core::backtrack_cache(Cache& cache) const {
  if (!cache.backtrack) cache.backtrack = backtrack_.create_cache();
  // Searches come here only after backtrack_.get has returned an engine, so a cache that is still
  // absent means a broken invariant.
  if (!cache.backtrack) platform::fatal_internal_error("backtracker cache made without a backtracker");
  return *cache.backtrack;
}

}  // namespace zk::regex::meta
