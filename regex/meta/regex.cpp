// The front door's searches and the impossible-input test.
#include "regex/meta/regex.h"

namespace zk::regex::meta {

namespace hir = syntax::hir;

// Wraps both parts in one shared, const `RegexInner` and delegates to the private constructor that
// `clone` also uses, so every handle gets its pool in one place.
Regex::Regex(StrategyHandle strategy, RegexInfo info)
    : Regex(std::make_shared<const RegexInner>(RegexInner{std::move(strategy), std::move(info)})) {}

// `inner_` is declared before `pool_box_` and so is set first; the pool must read its capacity and
// strategy through `inner_`, because the parameter has been moved from by then.
Regex::Regex(std::shared_ptr<const RegexInner> inner)
    : inner_(std::move(inner)),
      pool_box_(std::make_unique<PoolBox>(inner_->info.config().get_pool_capacity(), inner_->strategy)) {}

bool Regex::is_impossible(const util::SearchInput& input, bool captures_rule) const {
  const RegexInfo& info = inner_->info;
  if (captures_rule && info.config().get_which_captures() == WhichCaptures::None) return true;
  const hir::Properties& props = info.props_union();
  const bool start_anchored = props.look_set_prefix().contains(hir::Look::Start);
  const bool end_anchored = props.look_set_suffix().contains(hir::Look::End);
  const util::SearchSpan span = input.span();
  // Text anchors refer to the haystack, not the span: `\Afoo` on "xfoo" with span 1..4 is refused
  // although "foo" starts the span.
  if (span.start > 0 && start_anchored) return true;
  if (span.end < input.haystack().size() && end_anchored) return true;
  const std::optional<std::uint64_t> minimum = props.minimum_len();
  if (!minimum) return false;
  const std::uint64_t len = span.len();
  if (len < *minimum) return true;
  // A maximum excludes a span only if a match must fill it. The end anchor pins the end here, so
  // the start must be pinned too: `[a-c]{1,3}\z` over 4 bytes is refused when anchored, but
  // unanchored a match could start at offset 1.
  if ((input.anchored().is_anchored() || start_anchored) && end_anchored) {
    const std::optional<std::uint64_t> maximum = props.maximum_len();
    if (maximum && len > *maximum) return true;
  }
  return false;
}

std::optional<util::PatternMatch> Regex::search(const util::SearchInput& input) const {
  if (is_impossible(input, true)) return std::nullopt;
  CachePool::Guard cache = pool().get();
  std::optional<util::PatternMatch> out = inner_->strategy->search(*cache, input);
  cache.release();
  return out;
}

std::optional<util::MatchEnd> Regex::find_end_for_searcher(const util::SearchInput& input) const {
  if (is_impossible(input, true)) return std::nullopt;
  CachePool::Guard cache = pool().get();
  std::optional<util::MatchEnd> out = inner_->strategy->search_half(*cache, input);
  cache.release();
  return out;
}

std::optional<util::PatternID> Regex::search_slots(const util::SearchInput& input,
                                                   std::span<util::Slot> slots) const {
  if (is_impossible(input, true)) return std::nullopt;
  CachePool::Guard cache = pool().get();
  std::optional<util::PatternID> out = inner_->strategy->search_slots(*cache, input, slots);
  cache.release();
  return out;
}

bool Regex::is_match_for_globset(std::span<const std::uint8_t> haystack) const {
  util::SearchInput input(haystack);
  input.set_earliest(true);
  // The captures rule is off because a yes or no needs no offsets, so a regex built with
  // `WhichCaptures::None` still answers.
  if (is_impossible(input, false)) return false;
  CachePool::Guard cache = pool().get();
  const bool out = inner_->strategy->is_match(*cache, input);
  cache.release();
  return out;
}

}  // namespace zk::regex::meta
