// A trie of literals that keeps leftmost-first preference, for alternations
// whose items are all plain byte strings.
//
// Literals share their common prefixes (suffixes for a reverse trie). Each
// state's transitions are split into chunks: recording a match at a state
// closes ("freezes") the chunk of transitions added so far, so transitions
// added before the match outrank it and transitions added after come after
// it. Lookups only search the active (last, open) chunk, so a literal that
// passes a state after a match was recorded there takes a separate path in
// priority order. Compiling emits, per trie state, one Sparse (or ByteRange)
// state per chunk and a union listing the chunks and the matches between
// them in order.
//
// Adding a literal is a binary search per byte; compiling walks the trie
// depth first with an explicit stack, so long literals need no deep calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "regex/nfa/builder.h"
#include "regex/nfa/trie_chunks.h"

namespace zk::regex::nfa::thompson {

class LiteralTrie {
 public:
  // A trie holding only its root; literals are read front to back.
  static LiteralTrie forward() { return LiteralTrie(false); }
  // A trie holding only its root; literals are read back to front.
  static LiteralTrie reverse() { return LiteralTrie(true); }

  // Adds `literal` after every literal added so far (lower preference).
  // TooManyStates at the ID limit.
  BuildResult<void> add(std::span<const std::uint8_t> literal);

  // Emits the trie into `builder`; the fragment's end is one Empty state
  // that every literal's match leads to.
  BuildResult<Fragment> compile(Builder& builder) const;

  // The number of trie states, root included.
  std::size_t states_len() const { return states_.size(); }
  bool is_reverse() const { return reverse_; }

 private:
  struct TrieTransition {
    std::uint8_t byte;
    std::uint32_t next;
  };
  // Transitions sorted by byte within each chunk.
  using TrieState = ChunkedTrieState<TrieTransition>;

  explicit LiteralTrie(bool reverse) : reverse_(reverse) { states_.emplace_back(); }

  std::vector<TrieState> states_;
  bool reverse_;
};

}  // namespace zk::regex::nfa::thompson
