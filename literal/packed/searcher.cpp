// The packed searcher: its builder (inert at the 129th or an empty literal),
// the choice of Teddy or forced Rabin-Karp, and a search that sends spans too
// short for the Teddy kernel to Rabin-Karp with the same result.
#include "literal/packed/searcher.h"

namespace zk::literal::packed {

// Collects literals in a private store, then freezes a copy of it into a searcher that picks its
// method per span. Building fixes the priority order first, because the Rabin-Karp table is filed
// in that order, and then asks for Teddy unless Rabin-Karp is forced. The search hands long enough
// spans to Teddy and the rest to Rabin-Karp, and reports offsets from the start of the haystack in
// both cases.
Builder& Builder::add(std::string_view pattern) {
  if (inert_) return *this;
  if (patterns_.len() >= kMaxPatterns || pattern.empty()) {
    inert_ = true;
    patterns_.reset();
    return *this;
  }
  patterns_.add(pattern);
  return *this;
}

std::optional<Searcher> Builder::build() const {
  if (inert_ || patterns_.is_empty()) return std::nullopt;
  // The copy lets the builder take more literals without changing searchers already built.
  auto store = std::make_shared<Patterns>(patterns_);
  store->set_match_kind(config_.match_kind);
  std::shared_ptr<const Patterns> shared = std::move(store);
  if (config_.forced_kind == ForceAlgorithm::RabinKarp) {
    return Searcher(std::move(shared), std::nullopt);
  }
  auto teddy =
      teddy::build(config_.heuristic_limits, config_.teddy_fat, config_.teddy_256bit, shared);
  if (!teddy) return std::nullopt;
  return Searcher(std::move(shared), std::move(teddy));
}

// The members initialize in declaration order: the table reads the patterns_ member and
// minimum_len_ the teddy_ member, because both parameters have been moved from by then.
Searcher::Searcher(std::shared_ptr<const Patterns> patterns, std::optional<teddy::Searcher> teddy)
    : patterns_(std::move(patterns)),
      rabinkarp_(patterns_),
      teddy_(std::move(teddy)),
      minimum_len_(teddy_ ? teddy_->minimum_len() : 0) {}

std::optional<util::Match> Searcher::find_in(std::span<const std::uint8_t> haystack,
                                                     std::size_t start, std::size_t end) const {
  // This must come first, as end - start below is unsigned and would wrap to a huge length.
  if (start > end) return std::nullopt;
  if (teddy_ && end - start >= minimum_len_) {
    const auto m = teddy_->find(haystack.data() + start, haystack.data() + end);
    // Teddy's none is final; the span is not searched again.
    if (!m) return std::nullopt;
    if (m->end < m->start) fatal_internal_error("invalid match span");
    return util::Match{m->pattern, static_cast<std::uint64_t>(m->start - haystack.data()),
                               static_cast<std::uint64_t>(m->end - haystack.data())};
  }
  // Passing end as the haystack length makes Rabin-Karp reject matches that run past the span.
  return rabinkarp_.find_at(haystack.data(), end, start);
}

std::uint64_t Searcher::memory_usage() const {
  return patterns_->memory_usage() + rabinkarp_.memory_usage() +
         (teddy_ ? teddy_->memory_usage() : 0);
}

std::string Searcher::debug() const {
  std::string out = "Searcher { patterns: " + patterns_->debug();
  out += ", rabinkarp: " + rabinkarp_.debug();
  out += ", search_kind: ";
  out += teddy_ ? "Teddy(" + teddy_->debug() + ")" : std::string("RabinKarp");
  out += ", minimum_len: " + std::to_string(minimum_len_) + " }";
  return out;
}

}  // namespace zk::literal::packed
