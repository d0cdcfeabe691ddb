// The reverse-anchored strategy: its conditions and the mapping of the one
// reverse scan onto the four search operations.
#include "regex/meta/strategy/reverse_anchored.h"

#include "platform/fatal.h"
#include "regex/dfa/dense_search.h"
#include "regex/hybrid/search.h"

namespace zk::regex::meta::strategy {

using util::MatchEnd;
using util::PatternID;
using util::PatternMatch;
using util::SearchInput;

// Answers unanchored searches with one reverse DFA scan from the span end: the scan yields the
// match's start, and the span end serves as its end. `new_` admits only a Core for which this
// holds and otherwise moves the Core back to the caller through the error. The search operations
// share one order of steps: anchored requests go to the Core, then the scan runs, then a failed
// scan goes to the matching Core fallback, and only then is the result read as a miss or a hit.
platform::Result<std::unique_ptr<ReverseAnchored>, std::unique_ptr<Core>> ReverseAnchored::new_(
    std::unique_ptr<Core> core) {
  const syntax::hir::Properties& props = core->info().props_union();
  // Without the end assertion in every pattern, a match could stop before the span end and a scan
  // starting there would miss it. `foo$` passes; `foo` is given back.
  if (!props.look_set_suffix().contains(syntax::hir::Look::End)) return platform::make_err(std::move(core));
  if (props.look_set_prefix().contains(syntax::hir::Look::Start)) return platform::make_err(std::move(core));
  // The scan needs one of these two engines and stops the program if it finds neither.
  if (!core->has_dfa() && !core->has_hybrid()) return platform::make_err(std::move(core));
  // The constructor is private, so `std::make_unique` could not call it.
  return std::unique_ptr<ReverseAnchored>(new ReverseAnchored(std::move(core)));
}

void ReverseAnchored::append_debug(std::string& out) const {
  out += "ReverseAnchored { core: ";
  core_->append_debug(out);
  out += " }";
}

// Prefers the dense DFA and uses the lazy one otherwise; only the lazy one touches `cache`. For
// `foo$` on "xfoo" the scan starts at 4, reads back over "foo" and reports offset 1.
platform::Result<std::optional<MatchEnd>, RetryError> ReverseAnchored::try_search_half_anchored_rev(
    Cache& cache, const SearchInput& input) const {
  SearchInput reverse = input;
  // Anchoring pins the scan to the span end. It is set on a copy, so a fallback still receives the
  // caller's own unanchored input.
  reverse.set_anchored(util::AnchoredMode::yes());
  platform::Result<std::optional<MatchEnd>, util::MatchError> found = std::optional<MatchEnd>();
  if (const wrappers::DFAEngine* engine = core_->dfa_engine()) {
    found = dfa::dense::find_rev_checked(engine->reverse(), reverse);
  } else if (const wrappers::HybridEngine* engine = core_->hybrid_engine()) {
    if (!cache.hybrid) platform::fatal_internal_error("the lazy DFA caches are absent");
    const regex::hybrid::DFA& dfa = engine->reverse();
    found = regex::hybrid::find_rev(dfa, cache.hybrid->reverse, reverse);
    // An empty match could fall between the bytes of one encoded character, so when the NFA is
    // UTF-8 and can match empty, a hit passes through a second step whose answer replaces it.
    if (found.ok() && found.value() && dfa.nfa().is_utf8() && dfa.nfa().has_empty()) {
      found = regex::hybrid::find_rev_utf8(dfa, cache.hybrid->reverse, reverse, *found.value());
    }
  } else {
    platform::fatal_internal_error("ReverseAnchored always has a DFA");
  }
  if (!found.ok()) return platform::make_err(RetryError::fail(RetryError::from_match_error(std::move(found).error())));
  return found.value();
}

std::optional<PatternMatch> ReverseAnchored::search(Cache& cache, const SearchInput& input) const {
  // The scan cannot require a start position: `foo$` anchored at 0 of "xfoo" must fail, yet the
  // scan would report a match from 1.
  if (input.anchored().is_anchored()) return core_->search(cache, input);
  platform::Result<std::optional<MatchEnd>, RetryError> start = try_search_half_anchored_rev(cache, input);
  // A failed scan says nothing about whether a match exists, so it must not be taken for a miss.
  if (!start.ok()) return core_->search_fallback(cache, input);
  if (!start.value()) return std::nullopt;
  const MatchEnd found = *start.value();
  // An offset equal to the end is valid and gives an empty match.
  if (input.end() < found.offset) platform::fatal_internal_error("invalid match span");
  return PatternMatch(found.pattern, util::SearchSpan{found.offset, input.end()});
}

std::optional<MatchEnd> ReverseAnchored::search_half(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->search_half(cache, input);
  platform::Result<std::optional<MatchEnd>, RetryError> start = try_search_half_anchored_rev(cache, input);
  if (!start.ok()) return core_->search_half_fallback(cache, input);
  if (!start.value()) return std::nullopt;
  // Every match ends at the span end; the reverse offset is its start.
  return MatchEnd{start.value()->pattern, input.end()};
}

bool ReverseAnchored::is_match(Cache& cache, const SearchInput& input) const {
  if (input.anchored().is_anchored()) return core_->is_match(cache, input);
  platform::Result<std::optional<MatchEnd>, RetryError> start = try_search_half_anchored_rev(cache, input);
  if (!start.ok()) return core_->is_match_fallback(cache, input);
  return start.value().has_value();
}

// The scan learns the pattern and the span but no inner groups, so the length of `slots` decides
// whether that is enough.
std::optional<PatternID> ReverseAnchored::search_slots(Cache& cache, const SearchInput& input,
                                                       std::span<util::Slot> slots) const {
  if (input.anchored().is_anchored()) return core_->search_slots(cache, input, slots);
  platform::Result<std::optional<MatchEnd>, RetryError> start = try_search_half_anchored_rev(cache, input);
  if (!start.ok()) return core_->search_slots_fallback(cache, input, slots);
  if (!start.value()) return std::nullopt;
  const MatchEnd found = *start.value();
  // Only the implicit groups can be asked for: the span found fills them.
  if (slots.size() <= 2 * core_->nfa().pattern_len()) {
    if (input.end() < found.offset) platform::fatal_internal_error("invalid match span");
    // With two patterns and a hit of pattern 1, only slots 2 and 3 are written, as far as `slots`
    // has them.
    write_match_slots(PatternMatch(found.pattern, util::SearchSpan{found.offset, input.end()}), slots);
    return found.pattern;
  }
  // A longer list asks for explicit groups, so the Core resolves them for the pattern and span
  // already found.
  return core_->search_slots_within(cache, input, found.pattern, util::SearchSpan{found.offset, input.end()}, slots);
}

}  // namespace zk::regex::meta::strategy
