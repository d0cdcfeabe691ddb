// The packed searchers' pattern store: adding literals in ID order, the
// match-priority order the match kind fixes, the length facts, memory usage
// and the debug form.
#include "literal/packed/pattern.h"

#include <algorithm>

namespace zk::literal::packed {

// Keeps the literals in by_id_ and a separate permutation of their IDs in order_, so that changing
// the priority never renumbers a pattern. Adding appends to both and updates the length facts;
// setting the match kind re-sorts only the permutation. The kind must therefore be set after the
// last add, since a later pattern goes to the end of the order whatever its length.
std::string_view match_kind_name(MatchKind kind) {
  return kind == MatchKind::LeftmostFirst ? "LeftmostFirst" : "LeftmostLongest";
}

void Patterns::add(std::string_view bytes) {
  if (bytes.empty()) fatal_internal_error("packed patterns must not be empty");
  if (by_id_.size() >= kMaxPatterns) fatal_internal_error("too many packed patterns");
  // The size before the append is the new pattern's ID, so this must run before by_id_ grows.
  order_.push_back(static_cast<PatternID>(by_id_.size()));
  by_id_.emplace_back(bytes);
  minimum_len_ = std::min<std::uint64_t>(minimum_len_, bytes.size());
  total_pattern_bytes_ += bytes.size();
}

void Patterns::reset() {
  kind_ = MatchKind::LeftmostFirst;
  by_id_.clear();
  order_.clear();
  minimum_len_ = std::numeric_limits<std::uint64_t>::max();
  total_pattern_bytes_ = 0;
}

void Patterns::set_match_kind(MatchKind kind) {
  kind_ = kind;
  if (kind == MatchKind::LeftmostFirst) {
    // Ascending IDs are the order of addition, so this also undoes an earlier longest-first sort.
    std::sort(order_.begin(), order_.end());
  } else {
    // Lengths 2, 4, 2, 4 give the order 1, 3, 0, 2.
    std::stable_sort(order_.begin(), order_.end(), [this](PatternID a, PatternID b) {
      return by_id_[a].size() > by_id_[b].size();
    });
  }
}

std::uint64_t Patterns::memory_usage() const {
  return by_id_.size() * (sizeof(std::string) + sizeof(PatternID)) + total_pattern_bytes_;
}

std::string fmt_bytes(std::string_view bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ", ";
    // Without the cast, a byte such as 0xa3 would print as -93 where char is signed, instead of
    // 163.
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  out += "]";
  return out;
}

std::string Patterns::debug() const {
  std::string out = "Patterns { kind: ";
  out += match_kind_name(kind_);
  out += ", by_id: [";
  for (std::size_t i = 0; i < by_id_.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt_bytes(by_id_[i]);
  }
  out += "], order: [";
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(order_[i]);
  }
  out += "], minimum_len: " + std::to_string(minimum_len_);
  out += ", total_pattern_bytes: " + std::to_string(total_pattern_bytes_) + " }";
  return out;
}

}  // namespace zk::literal::packed
