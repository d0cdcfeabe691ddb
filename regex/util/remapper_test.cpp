// The remapper against the meaning of a renumbering: a toy automaton whose
// rows carry the name of the state they started as, swapped at random and
// remapped, must still send every transition and start entry to the row of
// the state it named before, with plain and with premultiplied IDs.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "regex/util/remapper.h"

namespace zk::regex::util {
namespace {

// Rows of `kColumns` transitions plus the name the row started with; IDs are
// indices shifted left by `shift`.
struct ToyAutomaton {
  static constexpr std::size_t kColumns = 3;
  unsigned shift = 0;
  std::vector<std::size_t> names;
  std::vector<StateID> table;  // kColumns entries per row
  std::vector<StateID> starts;
  int remaps = 0;

  std::size_t state_len() const { return names.size(); }
  std::size_t index(StateID id) const { return id.as_usize() >> shift; }
  void swap_states(StateID a, StateID b) {
    std::swap(names[index(a)], names[index(b)]);
    for (std::size_t c = 0; c < kColumns; ++c) {
      std::swap(table[index(a) * kColumns + c], table[index(b) * kColumns + c]);
    }
  }
  void remap(const StateRemap& map) {
    for (StateID& id : table) id = map(id);
    for (StateID& id : starts) id = map(id);
    ++remaps;
  }
};

ToyAutomaton random_automaton(std::mt19937& rng, std::size_t len, unsigned shift) {
  ToyAutomaton a;
  a.shift = shift;
  for (std::size_t i = 0; i < len; ++i) a.names.push_back(i);
  for (std::size_t i = 0; i < len * ToyAutomaton::kColumns; ++i) {
    a.table.push_back(StateID::must((rng() % len) << shift));
  }
  for (int i = 0; i < 4; ++i) a.starts.push_back(StateID::must((rng() % len) << shift));
  return a;
}

// The name of the state each start entry points to.
std::vector<std::size_t> start_names(const ToyAutomaton& a) {
  std::vector<std::size_t> out;
  for (StateID id : a.starts) out.push_back(a.names[a.index(id)]);
  return out;
}

// The same, by row name: what row named n points to in column c.
std::vector<std::size_t> by_row_name(const ToyAutomaton& a) {
  std::vector<std::size_t> out(a.table.size());
  for (std::size_t row = 0; row < a.names.size(); ++row) {
    for (std::size_t c = 0; c < ToyAutomaton::kColumns; ++c) {
      out[a.names[row] * ToyAutomaton::kColumns + c] =
          a.names[a.index(a.table[row * ToyAutomaton::kColumns + c])];
    }
  }
  return out;
}

TEST(Remapper, RandomSwapsKeepEveryTransitionOnItsState) {
  std::mt19937 rng(45);
  for (unsigned shift : {0u, 2u, 9u}) {
    for (int round = 0; round < 200; ++round) {
      const std::size_t len = 1 + rng() % 12;
      ToyAutomaton a = random_automaton(rng, len, shift);
      const std::vector<std::size_t> before = start_names(a);
      const std::vector<std::size_t> rows_before = by_row_name(a);
      Remapper<ToyAutomaton> remapper(a, shift);
      const std::size_t swaps = rng() % (2 * len + 1);
      for (std::size_t i = 0; i < swaps; ++i) {
        remapper.swap(a, StateID::must((rng() % len) << shift), StateID::must((rng() % len) << shift));
      }
      remapper.remap(a);
      EXPECT_EQ(a.remaps, 1);
      EXPECT_EQ(start_names(a), before) << "shift " << shift << ", round " << round;
      EXPECT_EQ(by_row_name(a), rows_before) << "shift " << shift << ", round " << round;
      for (StateID id : a.table) EXPECT_EQ(id.as_usize() % (std::size_t{1} << shift), 0u);
    }
  }
}

TEST(Remapper, SwapOfAStateWithItselfDoesNothing) {
  std::mt19937 rng(1);
  ToyAutomaton a = random_automaton(rng, 3, 1);
  const std::vector<StateID> table = a.table;
  Remapper<ToyAutomaton> remapper(a, 1);
  remapper.swap(a, StateID::must(2), StateID::must(2));
  remapper.remap(a);
  EXPECT_EQ(a.table, table);
  EXPECT_EQ(a.names, (std::vector<std::size_t>{0, 1, 2}));
}

// Moving states to the end one by one, as the one-pass DFA does with its
// match states: a chain of swaps through one index.
TEST(Remapper, ChainedSwapsThroughOneIndex) {
  ToyAutomaton a;
  for (std::size_t i = 0; i < 4; ++i) a.names.push_back(i);
  // Row i points at row i in every column; start at state 1.
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t c = 0; c < ToyAutomaton::kColumns; ++c) a.table.push_back(StateID::must(i));
  }
  a.starts.push_back(StateID::must(1));
  Remapper<ToyAutomaton> remapper(a, 0);
  remapper.swap(a, StateID::must(3), StateID::must(1));  // rows: 0 3 2 1
  remapper.swap(a, StateID::must(2), StateID::must(3));  // rows: 0 3 1 2
  remapper.swap(a, StateID::must(1), StateID::must(2));  // rows: 0 1 3 2
  remapper.remap(a);
  EXPECT_EQ(a.names, (std::vector<std::size_t>{0, 1, 3, 2}));
  for (std::size_t row = 0; row < 4; ++row) {
    EXPECT_EQ(a.table[row * ToyAutomaton::kColumns].as_usize(), row) << "row " << row;
  }
  EXPECT_EQ(a.starts[0].as_usize(), 1u);
}

}  // namespace
}  // namespace zk::regex::util
