// Adding literals to the preference-keeping trie and emitting it into the
// NFA builder with an explicit stack.

#include "regex/nfa/literal_trie.h"

#include <algorithm>

namespace zk::regex::nfa::thompson {

// Walks from the root, state 0, one byte at a time, and records the match where the walk ends.
// Adding "ab", "a", "ab" makes states 1 and 2, then a match at state 1 that freezes its edge to 2,
// so the last "ab" reuses state 1 but gets a new state 3.
BuildResult<void> LiteralTrie::add(std::span<const std::uint8_t> literal) {
  std::uint32_t prev = 0;
  auto step = [&](std::uint8_t byte) -> BuildResult<void> {
    TrieState& state = states_[prev];
    // Edges in frozen chunks are skipped even when their byte matches; following one would give
    // this literal a higher preference than an earlier match.
    const auto first = state.transitions.begin() + state.active_start();
    const auto pos = std::lower_bound(first, state.transitions.end(), byte,
                                      [](const TrieTransition& t, std::uint8_t b) { return t.byte < b; });
    if (pos != state.transitions.end() && pos->byte == byte) {
      prev = pos->next;
      return {};
    }
    // Checked before the insert, so a failure never leaves an edge to a state that doesn't exist.
    // States made for earlier bytes stay, with no match recorded.
    if (states_.size() >= kIdLimit) return build_err(BuildError::too_many_states(states_.size()));
    const auto next = static_cast<std::uint32_t>(states_.size());
    state.transitions.insert(pos, TrieTransition{byte, next});
    // `state` may dangle once `states_` grows: insert first, then append.
    states_.emplace_back();
    prev = next;
    return {};
  };
  if (reverse_) {
    for (auto it = literal.rbegin(); it != literal.rend(); ++it) {
      if (BuildResult<void> r = step(*it); !r.ok()) return r;
    }
  } else {
    for (std::uint8_t byte : literal) {
      if (BuildResult<void> r = step(byte); !r.ok()) return r;
    }
  }
  // An empty literal takes no steps and records its match at the root.
  states_[prev].record_match();
  return {};
}

BuildResult<Fragment> LiteralTrie::compile(Builder& builder) const {
  std::vector<Transition> sparse;
  // Each chunk's bytes are sorted and distinct: one Sparse (or ByteRange)
  // state holds them all.
  return emit_chunked_trie(builder, states_,
                           [&](const std::vector<PendingBranch<TrieTransition>>& branches,
                               std::vector<StateID>& alternates) -> BuildResult<void> {
                             // The buffer is shared by all chunks, so the previous chunk's
                             // transitions must go first.
                             sparse.clear();
                             for (const PendingBranch<TrieTransition>& b : branches) {
                               sparse.push_back(Transition{b.edge.byte, b.edge.byte, b.target});
                             }
                             BuildResult<StateID> emitted =
                                 sparse.size() == 1 ? builder.add_range(sparse[0]) : builder.add_sparse(sparse);
                             if (!emitted.ok()) return std::move(emitted).take_error();
                             // Position in `alternates` is preference, so chunks must be appended
                             // in the order they arrive.
                             alternates.push_back(emitted.value());
                             return {};
                           });
}

}  // namespace zk::regex::nfa::thompson
