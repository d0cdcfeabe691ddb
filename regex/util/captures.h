// Capture groups: `GroupInfo`, the layout of every group's two slots for all
// patterns of a regex, and `Captures`, the slots and pattern of one search.
//
// Slot layout for P patterns: group 0 of pattern p has slots 2p and 2p + 1,
// so the implicit whole-match groups come first in pattern order; then the
// explicit groups, pattern after pattern and each in group order, two slots
// each. A slot holds an optional byte offset as offset + 1, 0 meaning
// absent, so zeroed memory is a list of absent slots.
//
// A `GroupInfo` is immutable once built and shared by an atomic reference
// count between the NFA, the strategies and every `Captures`; copying a
// handle is one atomic increment. A `Captures` belongs to one search at a
// time and is reused: a search sets its pattern and overwrites the slots it
// reaches, and `get_group` reads only the matching pattern's slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "regex/util/identifiers.h"
#include "regex/util/input.h"
#include "regex/util/match.h"

namespace zk::regex::util {

// An optional group name, shared between the NFA builder and `GroupInfo`;
// null means unnamed.
using GroupName = std::shared_ptr<const std::string>;

// One capture slot: a byte offset plus one, 0 when absent.
using Slot = std::size_t;

// The slot value of `offset`.
constexpr Slot slot_of(std::size_t offset) { return offset + 1; }
// The offset a slot holds; none when absent.
constexpr std::optional<std::size_t> slot_offset(Slot slot) {
  if (slot == 0) return std::nullopt;
  return slot - 1;
}

// Why building a `GroupInfo` failed.
struct GroupInfoError {
  enum class Kind : std::uint8_t { TooManyPatterns, TooManyGroups, MissingGroups, FirstMustBeUnnamed, Duplicate };

  Kind kind = Kind::MissingGroups;
  PatternIDError err;        // TooManyPatterns
  PatternID pattern;         // the other kinds
  std::size_t minimum = 0;   // TooManyGroups: the group count that did not fit
  std::string name;          // Duplicate

  // The kind name and its fields, e.g.
  // "GroupInfoError { kind: Duplicate { pattern: PatternID(0), name: \"x\" } }".
  std::string debug() const;
  bool operator==(const GroupInfoError&) const = default;
};

// The capture-group layout of all patterns of a regex.
class GroupInfo {
 public:
  // The layout of a regex without patterns (no slots).
  GroupInfo();

  // The layout of `patterns`, each given as its list of group names, group 0
  // first. Fails with the first problem found: a pattern index above
  // 2,147,483,646 (`TooManyPatterns`), an empty list (`MissingGroups`), a
  // named group 0 (`FirstMustBeUnnamed`), a group or slot index above
  // 2,147,483,646 (`TooManyGroups`), a name used twice in one pattern
  // (`Duplicate`).
  static platform::Result<GroupInfo, GroupInfoError> new_(std::span<const std::vector<GroupName>> patterns);

  // One pattern with only its unnamed group 0 (slots 0 and 1).
  static GroupInfo new_single_unnamed_group();

  // The start slot of `group` of `pattern`; none when the pattern does not
  // exist or the group is not below its group count.
  std::optional<std::size_t> slot(PatternID pattern, std::size_t group) const {
    if (group >= group_len(pattern)) return std::nullopt;
    if (group == 0) return 2 * pattern.as_usize();
    return inner_->slot_ranges[pattern.as_usize()].first.as_usize() + 2 * (group - 1);
  }
  // The (start, end) slots of `group` of `pattern`, as `slot`.
  std::optional<std::pair<std::size_t, std::size_t>> slots(PatternID pattern, std::size_t group) const {
    std::optional<std::size_t> start = slot(pattern, group);
    if (!start) return std::nullopt;
    return std::make_pair(*start, *start + 1);
  }

  // The number of patterns.
  std::size_t pattern_len() const { return inner_->slot_ranges.size(); }
  // The number of groups of `pattern` (group 0 included); 0 when the pattern
  // does not exist.
  std::size_t group_len(PatternID pattern) const {
    if (pattern.as_usize() >= pattern_len()) return 0;
    const auto& [start, end] = inner_->slot_ranges[pattern.as_usize()];
    return (end.as_usize() - start.as_usize()) / 2 + 1;
  }
  // The total number of slots.
  std::size_t slot_len() const {
    if (inner_->slot_ranges.empty()) return 0;
    return inner_->slot_ranges.back().second.as_usize();
  }
  // The slots of the implicit groups: two per pattern.
  std::size_t implicit_slot_len() const { return 2 * pattern_len(); }
  // The slots of the explicit groups.
  std::size_t explicit_slot_len() const {
    const std::size_t total = slot_len();
    const std::size_t implicit = implicit_slot_len();
    return total > implicit ? total - implicit : 0;
  }

  // The index of the group of `pattern` named `name`; none when absent.
  std::optional<std::size_t> to_index(PatternID pattern, std::string_view name) const;

  // The heap bytes accounted for this layout: 80, plus 8 per slot range, 48
  // per name map and 24 per name list, plus the names and list entries.
  std::size_t memory_usage() const;

  // "GroupInfo { slot_ranges: [...], names: [...] }".
  std::string debug() const;

  // Two handles are equal when they share one record.
  bool operator==(const GroupInfo& other) const { return inner_ == other.inner_; }

 private:
  struct Inner {
    // Per pattern, the half-open range of its explicit slots.
    std::vector<std::pair<SmallIndex, SmallIndex>> slot_ranges;
    // Per pattern, group name to group index.
    std::vector<std::map<std::string, SmallIndex, std::less<>>> name_to_index;
    // Per pattern, group index to optional name; entry 0 always absent.
    std::vector<std::vector<GroupName>> index_to_name;
    // Heap bytes of names and list entries, for memory accounting.
    std::size_t memory_extra = 0;
  };

  explicit GroupInfo(std::shared_ptr<const Inner> inner) : inner_(std::move(inner)) {}

  std::shared_ptr<const Inner> inner_;
};

// The capture slots and the matching pattern of one search.
class Captures {
 public:
  // Captures for `group_info` with every slot present and absent, no pattern.
  explicit Captures(GroupInfo group_info)
      : group_info_(std::move(group_info)), slots_(group_info_.slot_len(), 0) {}

  const GroupInfo& group_info() const { return group_info_; }

  // The pattern that matched; none when there was no match.
  void set_pattern(std::optional<PatternID> pattern) { pattern_ = pattern; }
  std::optional<PatternID> pattern() const { return pattern_; }
  bool is_match() const { return pattern_.has_value(); }

  // The slot list, read by the regex and written by the engines.
  std::span<const Slot> slots() const { return slots_; }
  std::span<Slot> slots_mut() { return slots_; }

  // The span of group `index` of the matching pattern; none without a
  // pattern, for a group the pattern lacks, for slots beyond the list and
  // when either slot is absent. With one pattern, group g's slots are 2g
  // and 2g + 1 whatever the group count.
  std::optional<SearchSpan> get_group(std::size_t index) const;
  // The matching pattern with the span of its group 0.
  std::optional<PatternMatch> get_match() const;

  // "Captures { pattern: PatternID(0), slots: [1, 4, 0, 0] }".
  std::string debug() const;

 private:
  GroupInfo group_info_;
  std::optional<PatternID> pattern_;
  std::vector<Slot> slots_;
};

}  // namespace zk::regex::util
