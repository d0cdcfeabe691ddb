/*
 * Builds the slot layout of the capture groups of all patterns and reads group spans back from the
 * slots a search filled in. The layout is computed in two passes: the first validates the groups
 * and numbers the explicit slots from 0, the second moves them behind the implicit ones, and the
 * result is then frozen in a shared constant record. Reading starts from the matching pattern,
 * asks the layout for the start slot unless there is just one pattern, and turns the slot pair
 * into a span. Bad group lists come back as errors, while broken internal assumptions are fatal.
 */
#include "regex/util/captures.h"

#include <limits>

#include "platform/fatal.h"

namespace zk::regex::util {

namespace {

using platform::make_err;

// Fields that do not belong to the kind keep their defaults, so the member-wise comparison of two
// errors is not disturbed by leftovers.
GroupInfoError pattern_error(GroupInfoError::Kind kind, PatternID pattern) {
  GroupInfoError error;
  error.kind = kind;
  error.pattern = pattern;
  return error;
}

GroupInfoError too_many_groups(PatternID pattern, std::size_t minimum) {
  GroupInfoError error = pattern_error(GroupInfoError::Kind::TooManyGroups, pattern);
  error.minimum = minimum;
  return error;
}

// The test subtracts from the maximum instead of adding first, because an unsigned sum would wrap
// and look small.
std::size_t checked_add(std::size_t a, std::size_t b) {
  if (a > std::numeric_limits<std::size_t>::max() - b) {
    platform::fatal_internal_error("capture group memory usage overflows");
  }
  return a + b;
}

// Quotes and backslashes get a backslash in front, so a"b becomes "a\"b" and the end of the name
// stays recognisable.
void append_quoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string GroupInfoError::debug() const {
  std::string out = "GroupInfoError { kind: ";
  switch (kind) {
    case Kind::TooManyPatterns:
      out += "TooManyPatterns { err: ";
      err.append_debug(out);
      out += " }";
      break;
    case Kind::TooManyGroups:
      out += "TooManyGroups { pattern: ";
      pattern.append_debug(out);
      out += ", minimum: " + std::to_string(minimum) + " }";
      break;
    // These two kinds share a branch because the pattern is the only field either one prints.
    case Kind::MissingGroups:
    case Kind::FirstMustBeUnnamed:
      out += kind == Kind::MissingGroups ? "MissingGroups { pattern: " : "FirstMustBeUnnamed { pattern: ";
      pattern.append_debug(out);
      out += " }";
      break;
    case Kind::Duplicate:
      out += "Duplicate { pattern: ";
      pattern.append_debug(out);
      out += ", name: ";
      append_quoted(out, name);
      out += " }";
      break;
  }
  out += " }";
  return out;
}

// Even the empty layout owns a record, so the accessors can dereference inner_ without a null
// test. Two default-built layouts compare unequal, as each has its own record.
GroupInfo::GroupInfo() : inner_(std::make_shared<const Inner>()) {}

// Works on a local record that is dropped on any error, so a caller gets a complete layout or
// none. For a pattern of three groups followed by one of a single group, the first pass gives the
// ranges (0, 4) and (4, 4), and the second shifts both by four implicit slots to (4, 8) and (8,
// 8).
platform::Result<GroupInfo, GroupInfoError> GroupInfo::new_(std::span<const std::vector<GroupName>> patterns) {
  Inner inner;
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    auto pid = PatternID::new_(p);
    if (!pid.ok()) {
      GroupInfoError error;
      error.kind = GroupInfoError::Kind::TooManyPatterns;
      error.err = pid.error();
      return make_err(std::move(error));
    }
    const PatternID pattern = pid.value();
    const std::vector<GroupName>& groups = patterns[p];
    // The empty list must be ruled out first, since the next check reads groups[0].
    if (groups.empty()) return make_err(pattern_error(GroupInfoError::Kind::MissingGroups, pattern));
    if (groups[0]) return make_err(pattern_error(GroupInfoError::Kind::FirstMustBeUnnamed, pattern));

    // Each range begins where the previous one ended, which keeps the explicit slots contiguous
    // and lets slot_len read the total from the last range.
    const SmallIndex range_start = inner.slot_ranges.empty() ? SmallIndex() : inner.slot_ranges.back().second;
    inner.slot_ranges.emplace_back(range_start, range_start);
    inner.name_to_index.emplace_back();
    // The one null entry stands for group 0, so that positions in the list equal group indexes.
    inner.index_to_name.emplace_back(1, nullptr);
    inner.memory_extra += 16;

    // These references are taken after the three vectors have grown, because growth may move their
    // elements. The vectors must not grow again within this iteration.
    auto& [start, end] = inner.slot_ranges.back();
    auto& names = inner.name_to_index.back();
    auto& list = inner.index_to_name.back();
    for (std::size_t g = 1; g < groups.size(); ++g) {
      if (g > SmallIndex::kMax) return make_err(too_many_groups(pattern, g));
      const std::size_t new_end = end.as_usize() + 2;
      // The bound is tested on the wide value before it is narrowed. The second pass tests again,
      // because the shift can push a range over the limit.
      if (new_end > SmallIndex::kMax) return make_err(too_many_groups(pattern, g));
      end = SmallIndex::new_unchecked(new_end);
      if (const GroupName& name = groups[g]) {
        // The lookup comes first because emplace would silently keep the earlier entry. The map
        // belongs to one pattern, so other patterns may reuse the name.
        if (names.find(*name) != names.end()) {
          GroupInfoError error = pattern_error(GroupInfoError::Kind::Duplicate, pattern);
          error.name = *name;
          return make_err(std::move(error));
        }
        names.emplace(*name, SmallIndex::new_unchecked(g));
        list.push_back(name);
        // A name is charged for both the map and the list: "x" adds 2 * (1 + 16) + 4 = 38.
        inner.memory_extra += 2 * (name->size() + 16) + 4;
      } else {
        // An unnamed group still needs an entry, or the names after it would move to lower
        // indexes.
        list.push_back(nullptr);
        inner.memory_extra += 16;
      }
      if (list.size() != g + 1) platform::fatal_internal_error("capture group count out of step with its name list");
    }
  }

  // The explicit slots follow the two implicit slots of every pattern.
  const std::size_t implicit = 2 * inner.slot_ranges.size();
  for (std::size_t p = 0; p < inner.slot_ranges.size(); ++p) {
    auto& [start, end] = inner.slot_ranges[p];
    // Testing the end is enough, as the start is not above it. The error reports the group count
    // of the pattern: an unshifted range (0, 4) gives 4 / 2 + 1 = 3.
    if (end.as_usize() + implicit > SmallIndex::kMax) {
      return make_err(too_many_groups(PatternID::new_unchecked(p), (end.as_usize() - start.as_usize()) / 2 + 1));
    }
    start = SmallIndex::new_unchecked(start.as_usize() + implicit);
    end = SmallIndex::new_unchecked(end.as_usize() + implicit);
  }

  // The record is constant from here on, so spare capacity would not be used.
  inner.slot_ranges.shrink_to_fit();
  inner.name_to_index.shrink_to_fit();
  inner.index_to_name.shrink_to_fit();
  for (auto& list : inner.index_to_name) list.shrink_to_fit();
  return GroupInfo(std::make_shared<const Inner>(std::move(inner)));
}

GroupInfo GroupInfo::new_single_unnamed_group() {
  // The braces give a list with one null element, which is the unnamed group 0, and not an empty
  // list.
  const std::vector<GroupName> groups{nullptr};
  auto info = new_(std::span<const std::vector<GroupName>>(&groups, 1));
  if (!info.ok()) platform::fatal_internal_error("a single unnamed group is always a valid layout: " + info.error().debug());
  return std::move(info).value();
}

// An unknown pattern and an unknown name both give none. The map's transparent comparison lets the
// view be looked up without building a string.
std::optional<std::size_t> GroupInfo::to_index(PatternID pattern, std::string_view name) const {
  if (pattern.as_usize() >= pattern_len()) return std::nullopt;
  const auto& names = inner_->name_to_index[pattern.as_usize()];
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second.as_usize();
}

// The sum uses fixed sizes, not sizeof, so it does not depend on the standard library. One pattern
// with only group 0 gives 80 + 8 + 48 + 24 + 16 = 176.
std::size_t GroupInfo::memory_usage() const {
  const std::size_t patterns = pattern_len();
  std::size_t total = 80;
  total = checked_add(total, 8 * patterns);
  total = checked_add(total, 48 * patterns);
  total = checked_add(total, 24 * patterns);
  return checked_add(total, inner_->memory_extra);
}

std::string GroupInfo::debug() const {
  std::string out = "GroupInfo { slot_ranges: [";
  for (std::size_t p = 0; p < inner_->slot_ranges.size(); ++p) {
    if (p > 0) out += ", ";
    out += "(" + std::to_string(inner_->slot_ranges[p].first.as_usize()) + ", " +
           std::to_string(inner_->slot_ranges[p].second.as_usize()) + ")";
  }
  out += "], names: [";
  for (std::size_t p = 0; p < inner_->index_to_name.size(); ++p) {
    if (p > 0) out += ", ";
    out += "[";
    const auto& list = inner_->index_to_name[p];
    for (std::size_t g = 0; g < list.size(); ++g) {
      if (g > 0) out += ", ";
      if (list[g]) {
        append_quoted(out, *list[g]);
      } else {
        out += "None";
      }
    }
    out += "]";
  }
  out += "] }";
  return out;
}

std::optional<SearchSpan> Captures::get_group(std::size_t index) const {
  if (!pattern_) return std::nullopt;
  std::size_t start_slot;
  if (group_info_.pattern_len() == 1) {
    // The bound is checked before doubling, which could wrap for a huge index. It lets index ==
    // size / 2 through; with four slots, index 2 becomes start slot 4 and the range check below
    // rejects it.
    if (index > slots_.size() / 2) return std::nullopt;
    start_slot = 2 * index;
  } else {
    std::optional<std::size_t> slot = group_info_.slot(*pattern_, index);
    if (!slot) return std::nullopt;
    start_slot = *slot;
  }
  // The first half protects the unsigned subtraction in the second, and together they require both
  // slots of the pair to lie in the list.
  if (start_slot >= slots_.size() || slots_.size() - start_slot < 2) return std::nullopt;
  std::optional<std::size_t> start = slot_offset(slots_[start_slot]);
  std::optional<std::size_t> end = slot_offset(slots_[start_slot + 1]);
  if (!start || !end) return std::nullopt;
  return SearchSpan{*start, *end};
}

std::optional<PatternMatch> Captures::get_match() const {
  // A span implies that a pattern is set, so pattern_ can be dereferenced below. If the pattern is
  // set but group 0 has an absent slot, the result is none even though is_match() is true.
  std::optional<SearchSpan> span = get_group(0);
  if (!span) return std::nullopt;
  return PatternMatch(*pattern_, *span);
}

std::string Captures::debug() const {
  std::string out = "Captures { pattern: ";
  if (pattern_) {
    pattern_->append_debug(out);
  } else {
    out += "None";
  }
  out += ", slots: [";
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (i > 0) out += ", ";
    // Raw slot values are printed, one above the offsets: offset 2 shows as 3 and an absent slot
    // as 0.
    out += std::to_string(slots_[i]);
  }
  out += "] }";
  return out;
}

}  // namespace zk::regex::util
