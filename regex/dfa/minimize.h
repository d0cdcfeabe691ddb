// `Minimizer`: merges the states of a dense DFA that no input can tell
// apart, in place.
//
// Partition refinement in Hopcroft's manner. The states start in blocks by
// what a search sees at them: one block per distinct pattern list of the
// match states (in ascending order of the lists), then every other state
// with the dead state, then the quit state alone. A stack of splitter blocks
// (at first every block) is worked off: for a splitter S and each alphabet
// unit, the states with a transition into S on that unit split every block
// they cut into its part inside (X) and outside (Y). A split block that was
// waiting is replaced by X with Y pushed; otherwise only the smaller half is
// pushed (X on a tie). The result is the coarsest partition stable under
// every unit, which does not depend on the order of the work.
//
// The rewrite keeps the lowest-ID state of each block and numbers the kept
// states densely in their old order, so the special ranges (quit, match,
// start) stay contiguous and in place; start states that merged into the
// dead state leave the start range. Runs before acceleration.
//
// Guarantees: no recursion; memory linear in the transition table (the
// incoming transitions in one flat array, blocks as ranges of one
// permutation); time O(k n log n) for n states and k units, each split
// costing only the states that cause it. Cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "regex/dfa/dense.h"

namespace zk::regex::dfa {

class Minimizer {
 public:
  // Prepares a run over `dfa` (just determinised and shuffled): its incoming
  // transitions per state and unit and the initial blocks, all waiting.
  explicit Minimizer(dense::DFA& dfa);

  // Refines the blocks and rewrites `dfa` to one state per block. Call once.
  void run();

 private:
  struct Block {
    std::uint32_t begin;  // range of `elements_`
    std::uint32_t end;
  };

  std::size_t units() const { return units_; }
  // The sources of the transitions into state `target` on `unit`.
  const std::uint32_t* incoming_begin(std::uint32_t target, std::size_t unit) const {
    return sources_.data() + offsets_[target * units_ + unit];
  }
  const std::uint32_t* incoming_end(std::uint32_t target, std::size_t unit) const {
    return sources_.data() + offsets_[target * units_ + unit + 1];
  }
  void add_initial_block(const std::vector<std::uint32_t>& states);
  void push_waiting(std::uint32_t block);
  // Splits every block cut by the predecessors of `splitter` on `unit`.
  void refine(const std::vector<std::uint32_t>& splitter, std::size_t unit);
  void split(std::uint32_t block, std::uint32_t marked);
  void rewrite();

  dense::DFA& dfa_;
  std::size_t units_;
  std::size_t state_len_;
  // Incoming transitions: sources of (target, unit) at
  // offsets_[target * units + unit] .. offsets_[target * units + unit + 1],
  // ascending.
  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint32_t> sources_;
  // Every state index once; each block is a range of it, its states in
  // [begin, begin + marked) marked during a refinement step.
  std::vector<std::uint32_t> elements_;
  std::vector<std::uint32_t> location_;  // state -> position in elements_
  std::vector<std::uint32_t> block_of_;  // state -> block
  std::vector<Block> blocks_;
  std::vector<std::uint32_t> marked_;  // block -> marked count
  std::vector<std::uint32_t> touched_;
  // The splitter stack, last in first out, and each block's place in it.
  std::vector<std::uint32_t> waiting_;
  std::vector<std::uint32_t> waiting_at_;
  std::vector<bool> is_waiting_;
};

}  // namespace zk::regex::dfa
