// A trie of atom sequences that keeps leftmost-first preference, for large
// alternations whose items are literals, classes and concatenations of them
// (a list of words searched case-insensitively, a list of dotted names).
//
// An atom matches exactly one byte (a literal's byte, a byte class, an ASCII
// class) or exactly one character (any other Unicode class, compiled through
// the UTF-8 compilers). At a given position an atom matches in at most one
// way, so items that begin with equal atoms can share the states for them:
// p(a|b) matches what pa|pb matches, with the same preference. Sharing moves
// a later item ahead of the branches added at that state between the two
// items; that is allowed only when every such branch begins with an atom
// whose first bytes are disjoint from the shared atom's, for then no input
// matches both. Otherwise the item takes a branch of its own at the end. A
// match recorded at a state freezes its chunk of branches, as in the
// literal trie (literal_trie.h), so the order of the items survives.
//
// Without the trie every item of such an alternation hangs under one union:
// the start of an unanchored search then holds a thread per item, and every
// state a DFA makes holds them all. With it, the states holding a thread
// are the items' common prefixes that the text has matched so far.
//
// Compiling walks the trie depth first with an explicit stack and emits per
// state and chunk one Sparse (or ByteRange) state over the byte atoms and one
// UTF-8 automaton per character atom, all under one union that lists the
// chunks and the matches between them in order; in a chunk whose atoms may
// overlap, each atom keeps its own alternate in insertion order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "regex/nfa/builder.h"
#include "regex/nfa/trie_chunks.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::nfa::thompson {

class AtomTrie {
 public:
  // The fewest alternation items the compiler hands to the trie; smaller
  // alternations keep the plain union form.
  static constexpr std::size_t kMinItems = 32;

  // Compiles a character atom (a Unicode class that reaches beyond ASCII)
  // into a fragment whose end is still open.
  using CompileClass = std::function<BuildResult<Fragment>(const syntax::hir::Hir&)>;

  // A trie holding only its root; items are read front to back.
  static AtomTrie forward() { return AtomTrie(false); }
  // A trie holding only its root; items are read back to front.
  static AtomTrie reverse() { return AtomTrie(true); }

  // Whether `item` is a non-empty sequence of atoms: a literal, a non-empty
  // class, or a concatenation of those.
  static bool is_atom_sequence(const syntax::hir::Hir& item);

  // Adds `item` (which must be an atom sequence, and must outlive the trie)
  // after every item added so far (lower preference). TooManyStates at the
  // ID limit.
  BuildResult<void> add(const syntax::hir::Hir& item);

  // Emits the trie into `builder`; the fragment's end is one Empty state
  // that every item's match leads to.
  BuildResult<Fragment> compile(Builder& builder, const CompileClass& compile_class) const;

  // The number of trie states, root included.
  std::size_t states_len() const { return states_.size(); }
  // The number of distinct atoms.
  std::size_t atoms_len() const { return atoms_.size(); }

 private:
  using ByteSet = std::array<std::uint64_t, 4>;
  struct Atom {
    // The bytes an atom's match can begin with.
    ByteSet first_bytes{};
    // A byte atom's ranges (their targets unset); empty for a character atom.
    std::vector<Transition> ranges;
    // A character atom's class node; null for a byte atom.
    const syntax::hir::Hir* character = nullptr;
  };
  struct TrieTransition {
    std::uint32_t atom;
    std::uint32_t next;
  };
  // Transitions in insertion order.
  using TrieState = ChunkedTrieState<TrieTransition>;

  static constexpr std::array<std::uint32_t, 256> filled_byte_atoms() {
    std::array<std::uint32_t, 256> ids{};
    ids.fill(kNoAtom);
    return ids;
  }
  explicit AtomTrie(bool reverse) : reverse_(reverse) { states_.emplace_back(); }

  // The ID of the atom of one byte, or of a class node.
  std::uint32_t intern_byte(std::uint8_t byte);
  std::uint32_t intern_class(const syntax::hir::Hir& node);
  bool overlap(std::uint32_t a, std::uint32_t b) const;
  BuildResult<void> step(std::uint32_t& prev, std::uint32_t atom);

  std::vector<TrieState> states_;
  std::vector<Atom> atoms_;
  // Class atoms by key; byte atoms by their byte.
  std::unordered_map<std::string, std::uint32_t> atom_ids_;
  static constexpr std::uint32_t kNoAtom = 0xFFFFFFFF;
  std::array<std::uint32_t, 256> byte_atoms_ = filled_byte_atoms();
  std::string scratch_key_;
  // Scratch list of one item's atoms.
  std::vector<std::uint32_t> item_atoms_;
  bool reverse_;
};

}  // namespace zk::regex::nfa::thompson
