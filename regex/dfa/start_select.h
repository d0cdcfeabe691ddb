// Start-state selection shared by the fully built DFAs (the dense DFA over
// owned or borrowed tables, and the sparse DFA): the byte before a forward
// search's start, or after a reverse search's end, picks the start kind;
// the anchored mode picks the group of the start table. Each DFA reads the
// chosen entry from its own table.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "platform/result.h"
#include "regex/dfa/dense_config.h"
#include "regex/dfa/start.h"
#include "regex/util/alphabet.h"
#include "regex/util/identifiers.h"
#include "regex/util/input.h"
#include "regex/util/match_error.h"

namespace zk::regex::dfa {

// The start kind of a forward search whose span begins at `at`: Text at
// 0, else the kind of the byte before, or Quit when that byte is a quit
// byte.
platform::Result<StartKind, util::MatchError> start_kind_forward(const util::SearchInput& input, std::size_t at,
                                                                 const util::ByteSet& quitset,
                                                                 const StartByteMap& map);
// The start kind of a reverse search: Text at the haystack's end, else the
// kind of the byte at the span end, or Quit on a quit byte.
platform::Result<StartKind, util::MatchError> start_kind_reverse(const util::SearchInput& input,
                                                                 const util::ByteSet& quitset,
                                                                 const StartByteMap& map);

// The index in a start table of `support` (with per-pattern groups for
// `pattern_len` patterns, when present) of the entry for `mode` and `kind`:
// group 0 unanchored, group 1 anchored, then one group per pattern. None
// when `mode` names a pattern beyond the count (the search starts in the
// dead state); UnsupportedAnchored when the table lacks the group.
platform::Result<std::optional<std::size_t>, util::MatchError> start_index(StartSupport support,
                                                                           std::optional<std::size_t> pattern_len,
                                                                           util::AnchoredMode mode, StartKind kind);

// The start state of a forward search at `at` for a DFA `A` offering
// `start_kind()` (its `StartSupport`), `start_pattern_len()`, `quitset()`,
// `start_map()` and `start_entry_at(index)`.
template <class A>
platform::Result<util::StateID, util::MatchError> select_start_forward(const A& dfa, const util::SearchInput& input,
                                                                       std::size_t at) {
  auto kind = start_kind_forward(input, at, dfa.quitset(), dfa.start_map());
  if (!kind.ok()) return std::move(kind).take_error();
  auto index = start_index(dfa.start_kind(), dfa.start_pattern_len(), input.anchored(), kind.value());
  if (!index.ok()) return std::move(index).take_error();
  if (!index.value()) return util::StateID::zero();
  return dfa.start_entry_at(*index.value());
}

// The start state of a reverse search at `input`'s span end.
template <class A>
platform::Result<util::StateID, util::MatchError> select_start_reverse(const A& dfa, const util::SearchInput& input) {
  auto kind = start_kind_reverse(input, dfa.quitset(), dfa.start_map());
  if (!kind.ok()) return std::move(kind).take_error();
  auto index = start_index(dfa.start_kind(), dfa.start_pattern_len(), input.anchored(), kind.value());
  if (!index.ok()) return std::move(index).take_error();
  if (!index.value()) return util::StateID::zero();
  return dfa.start_entry_at(*index.value());
}

}  // namespace zk::regex::dfa
