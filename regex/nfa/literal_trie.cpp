// Adding literals to the preference-keeping trie and emitting it into the
// NFA builder with an explicit stack.

#include "regex/nfa/literal_trie.h"

#include <algorithm>

namespace zk::regex::nfa::thompson {

BuildResult<void> LiteralTrie::add(std::span<const std::uint8_t> literal) {
  std::uint32_t prev = 0;
  auto step = [&](std::uint8_t byte) -> BuildResult<void> {
    TrieState& state = states_[prev];
    const auto first = state.transitions.begin() + state.active_start();
    const auto pos = std::lower_bound(first, state.transitions.end(), byte,
                                      [](const TrieTransition& t, std::uint8_t b) { return t.byte < b; });
    if (pos != state.transitions.end() && pos->byte == byte) {
      prev = pos->next;
      return {};
    }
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
  TrieState& state = states_[prev];
  // A repeated literal ending at a leaf changes nothing.
  if (state.is_leaf() && !state.chunks.empty()) return {};
  state.chunks.emplace_back(state.active_start(), static_cast<std::uint32_t>(state.transitions.size()));
  return {};
}

namespace {

struct Frame {
  std::uint32_t state;
  // Chunk being visited: 0 .. chunks.size() (the last is the active chunk).
  std::size_t chunk = 0;
  // Next transition index within the state's transitions.
  std::uint32_t next_transition = 0;
  std::vector<StateID> alternates;
  std::vector<Transition> sparse;
};

}  // namespace

BuildResult<Fragment> LiteralTrie::compile(Builder& builder) const {
  BuildResult<StateID> end_state = builder.add_empty();
  if (!end_state.ok()) return std::move(end_state).take_error();
  const StateID end = end_state.value();

  auto chunk_bounds = [&](const TrieState& s, std::size_t chunk) -> std::pair<std::uint32_t, std::uint32_t> {
    if (chunk < s.chunks.size()) return s.chunks[chunk];
    return {s.active_start(), static_cast<std::uint32_t>(s.transitions.size())};
  };

  // Frames below `depth` are live; frames above keep their lists' storage
  // for the next visit at that depth.
  std::vector<Frame> stack;
  std::size_t depth = 0;
  auto open = [&](std::uint32_t id) {
    if (depth == stack.size()) stack.emplace_back();
    Frame& frame = stack[depth++];
    frame.state = id;
    frame.chunk = 0;
    frame.next_transition = chunk_bounds(states_[id], 0).first;
    frame.alternates.clear();
    frame.sparse.clear();
  };
  open(0);
  while (true) {
    Frame& frame = stack[depth - 1];
    const TrieState& state = states_[frame.state];
    const std::uint32_t chunk_end = chunk_bounds(state, frame.chunk).second;
    if (frame.next_transition < chunk_end) {
      const TrieTransition t = state.transitions[frame.next_transition++];
      if (states_[t.next].is_leaf()) {
        frame.sparse.push_back(Transition{t.byte, t.byte, end});
      } else {
        frame.sparse.push_back(Transition{t.byte, t.byte, StateID::new_unchecked(0)});
        open(t.next);
      }
      continue;
    }
    if (!frame.sparse.empty()) {
      BuildResult<StateID> emitted = frame.sparse.size() == 1 ? builder.add_range(frame.sparse[0])
                                                              : builder.add_sparse(frame.sparse);
      if (!emitted.ok()) return std::move(emitted).take_error();
      frame.alternates.push_back(emitted.value());
      frame.sparse.clear();
    }
    if (frame.chunk < state.chunks.size()) {
      // The match recorded between this chunk and the next.
      frame.alternates.push_back(end);
      ++frame.chunk;
      frame.next_transition = chunk_bounds(state, frame.chunk).first;
      continue;
    }
    BuildResult<StateID> joined = builder.add_union(frame.alternates);
    if (!joined.ok()) return std::move(joined).take_error();
    --depth;
    if (depth == 0) return Fragment{joined.value(), end};
    stack[depth - 1].sparse.back().next = joined.value();
  }
}

}  // namespace zk::regex::nfa::thompson
