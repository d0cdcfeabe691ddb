// The slot widening rule of the capture engines' wrappers.
//
// An NFA in UTF-8 mode that can match the empty string must see the whole
// match of every pattern to apply its split-code-point retry, so a caller
// that asks for fewer slots than the implicit ones (two per pattern) is
// searched with a temporary list that holds them, and only its own slots
// are copied back. Without that need the caller's slots are used directly.
// The temporary list lives on the stack for one pattern and is allocated
// only for several.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "regex/nfa/nfa.h"
#include "regex/util/captures.h"
#include "regex/util/identifiers.h"

namespace zk::regex::meta::wrappers {

// Runs `search` (a callable taking a slot list and returning an optional
// `PatternID`) with `slots` widened as the rule asks for `nfa`; slots
// beyond the caller's list are never written.
template <class Search>
std::optional<util::PatternID> search_slots_widened(const nfa::thompson::NFA& nfa, std::span<util::Slot> slots,
                                                    Search&& search) {
  const std::size_t implicit = 2 * nfa.pattern_len();
  if (!nfa.is_utf8() || !nfa.has_empty() || slots.size() >= implicit) return search(slots);
  if (nfa.pattern_len() == 1) {
    std::array<util::Slot, 2> enough{};
    const std::optional<util::PatternID> pid = search(std::span<util::Slot>(enough));
    std::copy_n(enough.begin(), slots.size(), slots.begin());
    return pid;
  }
  std::vector<util::Slot> enough(implicit, 0);
  const std::optional<util::PatternID> pid = search(std::span<util::Slot>(enough));
  std::copy_n(enough.begin(), slots.size(), slots.begin());
  return pid;
}

}  // namespace zk::regex::meta::wrappers
