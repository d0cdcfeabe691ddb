// `strategy::Pre`: the strategy of a regex that is exactly a finite set of
// literals, answered by one prefilter kind alone with no regex engine built.
//
// One instance type per kind (memchr, memchr2, memchr3, memmem, teddy,
// byteset, aho-corasick), each inlining its kind's search. The regex has
// one pattern with only its group 0, so every match is a match of pattern 0:
// an unanchored search is the kind's `find`, an anchored one its `prefix`,
// whichever pattern the search is anchored to: a search anchored to any
// pattern is simply anchored and reports pattern 0. Searches read only the kind and the input; the cache holds
// nothing but capture slots and is never touched.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "regex/meta/cache.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/meta/strategy.h"
#include "regex/util/captures.h"
#include "regex/util/input.h"
#include "regex/util/match.h"
#include "regex/util/pattern_set.h"

namespace zk::regex::meta::strategy {

template <prefilter::PrefilterBackend Kind>
class Pre final : public Strategy {
 public:
  // `kind` wrapped as a shared strategy.
  static StrategyHandle new_(Kind kind) { return std::make_shared<const Pre>(std::move(kind)); }

  explicit Pre(Kind kind) : pre_(std::move(kind)), group_info_(util::GroupInfo::new_single_unnamed_group()) {}

  void append_debug(std::string& out) const override {
    out += "Pre { pre: ";
    pre_.append_debug(out);
    out += ", group_info: ";
    out += group_info_.debug();
    out += " }";
  }
  std::string name() const override {
    std::string out = "prefilter ";
    out += pre_.name();
    return out;
  }
  const util::GroupInfo& group_info() const override { return group_info_; }
  Cache create_cache() const override { return Cache(group_info_); }
  void reset_cache(Cache&) const override {}
  bool is_accelerated() const override { return pre_.is_fast(); }
  std::size_t memory_usage() const override { return pre_.memory_usage(); }

  std::optional<util::PatternMatch> search(Cache&, const util::SearchInput& input) const override {
    return find(input);
  }
  std::optional<util::MatchEnd> search_half(Cache&, const util::SearchInput& input) const override {
    const std::optional<util::PatternMatch> m = find(input);
    if (!m) return std::nullopt;
    return util::MatchEnd{m->pattern(), m->end()};
  }
  bool is_match(Cache&, const util::SearchInput& input) const override { return find(input).has_value(); }
  std::optional<util::PatternID> search_slots(Cache&, const util::SearchInput& input,
                                              std::span<util::Slot> slots) const override {
    return slots_of_match(find(input), slots);
  }
  void which_overlapping_matches(Cache&, const util::SearchInput& input,
                                 util::PatternSet& patterns) const override {
    if (find(input)) patterns.insert(util::PatternID::zero());
  }

  const Kind& kind() const { return pre_; }

 private:
  std::optional<util::PatternMatch> find(const util::SearchInput& input) const {
    if (input.is_exhausted()) return std::nullopt;
    const util::AnchoredMode mode = input.anchored();
    std::optional<util::SearchSpan> span;
    if (mode.kind() == util::AnchoredMode::Kind::No) {
      span = pre_.find(input.haystack(), input.span());
    } else {
      // Anchored to any pattern is anchored: there is only pattern 0.
      span = pre_.prefix(input.haystack(), input.span());
    }
    if (!span) return std::nullopt;
    return util::PatternMatch(util::PatternID::zero(), *span);
  }

  Kind pre_;
  util::GroupInfo group_info_;
};

// The strategy over the kind `choice` holds.
inline StrategyHandle new_pre_from_choice(const prefilter::PrefilterChoice& choice) {
  return choice.visit([](const auto& kind) -> StrategyHandle {
    using Kind = std::decay_t<decltype(kind)>;
    return Pre<Kind>::new_(kind);
  });
}

}  // namespace zk::regex::meta::strategy
