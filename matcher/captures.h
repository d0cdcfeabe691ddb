// Capture groups of one match, and the expansion of capture references in
// replacement text.
//
// Any matcher's capture record works here as long as it answers `get(i)`:
// the range of group i (group 0 the whole match), or none when i is no group
// of the pattern that matched, nothing has matched, or the group took no
// part. `interpolate` expands "$N", "$name", "${name}" and "$$" in one
// left-to-right pass; it cannot fail and never looks back.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "matcher/match_range.h"

namespace zk::matcher {

// A capture record: the range of each group of the last match.
template <typename C>
concept MatchCaptures = requires(const C& captures, std::size_t index) {
  { captures.get(index) } -> std::same_as<std::optional<MatchRange>>;
};

namespace detail {
inline bool is_reference_name_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The group number a name spells: digits only, at most 4294967295.
inline std::optional<std::size_t> reference_group_number(std::string_view name) {
  std::uint64_t number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::size_t>(number);
}
}  // namespace detail

// Appends `replacement` to `out` with its capture references expanded from
// `captures` over `haystack`. `name_to_index` maps a group name to its index
// (the matcher's `capture_index`). A reference to a name no group has, or to
// a group that did not take part, expands to nothing; "$$" is one "$"; a "$"
// that does not start a reference (no name, or "${" not closed right after
// the name) is copied as it is.
template <MatchCaptures C, typename NameToIndex>
  requires requires(NameToIndex& f, std::string_view name) {
    { f(name) } -> std::same_as<std::optional<std::size_t>>;
  }
void interpolate(const C& captures, NameToIndex&& name_to_index, std::string_view haystack,
                 std::string_view replacement, std::string& out) {
  std::size_t pos = 0;
  while (pos < replacement.size()) {
    const std::size_t dollar = replacement.find('$', pos);
    if (dollar == std::string_view::npos) {
      out.append(replacement.substr(pos));
      return;
    }
    out.append(replacement.substr(pos, dollar - pos));
    pos = dollar;
    if (pos + 1 < replacement.size() && replacement[pos + 1] == '$') {
      out += '$';
      pos += 2;
      continue;
    }
    // Read a reference after the "$".
    std::size_t cursor = pos + 1;
    const bool braced = cursor < replacement.size() && replacement[cursor] == '{';
    if (braced) ++cursor;
    const std::size_t name_start = cursor;
    while (cursor < replacement.size() && detail::is_reference_name_byte(replacement[cursor])) ++cursor;
    const std::string_view name = replacement.substr(name_start, cursor - name_start);
    bool failed = name.empty();
    if (!failed && braced) {
      if (cursor < replacement.size() && replacement[cursor] == '}') {
        ++cursor;
      } else {
        failed = true;
      }
    }
    if (failed) {
      out += '$';
      pos += 1;
      continue;
    }
    pos = cursor;
    std::optional<std::size_t> index = detail::reference_group_number(name);
    if (!index) index = name_to_index(name);
    if (!index) continue;
    if (const std::optional<MatchRange> range = captures.get(*index)) {
      out.append(haystack.substr(range->start(), range->length()));
    }
  }
}

}  // namespace zk::matcher
