// What the two preference-keeping tries share: a state whose branches are
// split into chunks by the matches recorded at it, and the depth-first walk
// that emits a trie into the NFA builder with an explicit stack.
//
// Recording a match at a state freezes the chunk of branches added so far:
// branches of earlier chunks outrank the match, branches added later come
// after it. The walk emits each state after its children, as one union
// listing, in order, what each chunk emits and the match between chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "regex/nfa/builder.h"

namespace zk::regex::nfa::thompson {

// One trie state over branches of type `Edge` (which has a `next` state).
template <class Edge>
struct ChunkedTrieState {
  std::vector<Edge> transitions;
  // Frozen chunks as (start, end) indexes into `transitions`.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chunks;

  std::uint32_t active_start() const { return chunks.empty() ? 0 : chunks.back().second; }
  bool is_leaf() const { return transitions.empty(); }
  // The branch indexes of chunk `chunk` (chunks.size() is the active one).
  std::pair<std::uint32_t, std::uint32_t> chunk_bounds(std::size_t chunk) const {
    if (chunk < chunks.size()) return chunks[chunk];
    return {active_start(), static_cast<std::uint32_t>(transitions.size())};
  }
  // Records a match here once everything added so far. A repeated match at
  // a leaf changes nothing.
  void record_match() {
    if (is_leaf() && !chunks.empty()) return;
    chunks.emplace_back(active_start(), static_cast<std::uint32_t>(transitions.size()));
  }
};

// A branch met by the walk and the NFA state its target compiled to.
template <class Edge>
struct PendingBranch {
  Edge edge;
  StateID target;
};

// Emits the trie `states` (state 0 the root) into `builder`. At the end of
// each chunk, `emit_chunk` (branches, alternates) adds the NFA states of
// the chunk's branches, whose targets are known by then, and appends what
// the union must list for them to `alternates`. The fragment's end is one
// Empty state that every match leads to; leaves lead there directly.
template <class Edge, class EmitChunk>
BuildResult<Fragment> emit_chunked_trie(Builder& builder, const std::vector<ChunkedTrieState<Edge>>& states,
                                        EmitChunk&& emit_chunk) {
  struct Frame {
    std::uint32_t state = 0;
    // Chunk being visited: 0 .. chunks.size() (the last is the active chunk).
    std::size_t chunk = 0;
    std::uint32_t next_transition = 0;
    std::vector<StateID> alternates;
    std::vector<PendingBranch<Edge>> branches;
  };
  BuildResult<StateID> end_state = builder.add_empty();
  if (!end_state.ok()) return std::move(end_state).take_error();
  const StateID end = end_state.value();

  // Frames below `depth` are live; frames above keep their lists' storage
  // for the next visit at that depth.
  std::vector<Frame> stack;
  std::size_t depth = 0;
  auto open = [&](std::uint32_t id) {
    if (depth == stack.size()) stack.emplace_back();
    Frame& frame = stack[depth++];
    frame.state = id;
    frame.chunk = 0;
    frame.next_transition = states[id].chunk_bounds(0).first;
    frame.alternates.clear();
    frame.branches.clear();
  };
  open(0);
  while (true) {
    Frame& frame = stack[depth - 1];
    const ChunkedTrieState<Edge>& state = states[frame.state];
    if (frame.next_transition < state.chunk_bounds(frame.chunk).second) {
      const Edge edge = state.transitions[frame.next_transition++];
      const bool leaf = states[edge.next].is_leaf();
      frame.branches.push_back(PendingBranch<Edge>{edge, leaf ? end : StateID::new_unchecked(0)});
      // `frame` may dangle once the stack grows.
      if (!leaf) open(edge.next);
      continue;
    }
    if (!frame.branches.empty()) {
      BuildResult<void> emitted = emit_chunk(frame.branches, frame.alternates);
      if (!emitted.ok()) return std::move(emitted).take_error();
      frame.branches.clear();
    }
    if (frame.chunk < state.chunks.size()) {
      // The match recorded between this chunk and the next.
      frame.alternates.push_back(end);
      ++frame.chunk;
      frame.next_transition = state.chunk_bounds(frame.chunk).first;
      continue;
    }
    BuildResult<StateID> joined = builder.add_union(frame.alternates);
    if (!joined.ok()) return std::move(joined).take_error();
    --depth;
    if (depth == 0) return Fragment{joined.value(), end};
    stack[depth - 1].branches.back().target = joined.value();
  }
}

}  // namespace zk::regex::nfa::thompson
