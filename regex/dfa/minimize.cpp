// Dense DFA minimisation: the incoming-transition index, the initial blocks,
// the refinement loop and the in-place rewrite (see minimize.h).
//
// Blocks are ranges of one permutation of the state indices. Marking a
// state moves it to the front of its block's range, so a split is a cut of
// the range, and the block index is handed to the larger half: only the
// smaller half's states are relabelled, which keeps the total work of the
// refinement at O(k n log n).
#include "regex/dfa/minimize.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/fatal.h"

namespace zk::regex::dfa {

using util::AnchoredMode;
using util::PatternID;
using util::StateID;

Minimizer::Minimizer(dense::DFA& dfa)
    : dfa_(dfa), units_(dfa.alphabet_len()), state_len_(dfa.state_len()) {
  const std::size_t stride2 = dfa_.stride2();
  const std::size_t cells = state_len_ * units_;

  // Incoming transitions by counting sort: walking sources in index order
  // leaves every list ascending.
  offsets_.assign(cells + 1, 0);
  for (std::size_t source = 0; source < state_len_; ++source) {
    const WordSpan<StateID> row = dfa_.row(StateID::new_unchecked(source << stride2));
    for (std::size_t unit = 0; unit < units_; ++unit) {
      ++offsets_[(row[unit].as_usize() >> stride2) * units_ + unit + 1];
    }
  }
  for (std::size_t cell = 0; cell < cells; ++cell) offsets_[cell + 1] += offsets_[cell];
  sources_.resize(cells);
  std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
  for (std::size_t source = 0; source < state_len_; ++source) {
    const WordSpan<StateID> row = dfa_.row(StateID::new_unchecked(source << stride2));
    for (std::size_t unit = 0; unit < units_; ++unit) {
      sources_[fill[(row[unit].as_usize() >> stride2) * units_ + unit]++] = static_cast<std::uint32_t>(source);
    }
  }

  // Initial blocks: match states by pattern list (ascending lists), then
  // every other state including dead, then quit.
  std::map<std::vector<PatternID>, std::vector<std::uint32_t>> by_patterns;
  std::vector<std::uint32_t> non_match;
  std::vector<std::uint32_t> quit;
  for (std::size_t index = 0; index < state_len_; ++index) {
    const StateID id = StateID::new_unchecked(index << stride2);
    if (dfa_.is_match_state(id)) {
      std::vector<PatternID> patterns;
      const std::size_t len = dfa_.match_len(id);
      patterns.reserve(len);
      for (std::size_t k = 0; k < len; ++k) patterns.push_back(dfa_.match_pattern(id, k));
      by_patterns[std::move(patterns)].push_back(static_cast<std::uint32_t>(index));
    } else if (dfa_.is_quit_state(id)) {
      quit.push_back(static_cast<std::uint32_t>(index));
    } else {
      non_match.push_back(static_cast<std::uint32_t>(index));
    }
  }
  elements_.reserve(state_len_);
  location_.resize(state_len_);
  block_of_.resize(state_len_);
  for (const auto& [patterns, states] : by_patterns) add_initial_block(states);
  add_initial_block(non_match);
  add_initial_block(quit);
  marked_.assign(blocks_.size(), 0);
  waiting_at_.assign(blocks_.size(), 0);
  is_waiting_.assign(blocks_.size(), false);
  for (std::uint32_t block = 0; block < blocks_.size(); ++block) push_waiting(block);
}

void Minimizer::add_initial_block(const std::vector<std::uint32_t>& states) {
  if (states.empty()) return;
  const auto block = static_cast<std::uint32_t>(blocks_.size());
  const auto begin = static_cast<std::uint32_t>(elements_.size());
  for (std::uint32_t state : states) {
    location_[state] = static_cast<std::uint32_t>(elements_.size());
    block_of_[state] = block;
    elements_.push_back(state);
  }
  blocks_.push_back(Block{begin, static_cast<std::uint32_t>(elements_.size())});
}

void Minimizer::push_waiting(std::uint32_t block) {
  waiting_at_[block] = static_cast<std::uint32_t>(waiting_.size());
  is_waiting_[block] = true;
  waiting_.push_back(block);
}

void Minimizer::run() {
  std::vector<std::uint32_t> splitter;
  while (!waiting_.empty()) {
    const std::uint32_t block = waiting_.back();
    waiting_.pop_back();
    is_waiting_[block] = false;
    // The splitter is the block as it is now; it may split while in use.
    splitter.assign(elements_.begin() + blocks_[block].begin, elements_.begin() + blocks_[block].end);
    for (std::size_t unit = 0; unit < units_; ++unit) refine(splitter, unit);
  }
  rewrite();
}

void Minimizer::refine(const std::vector<std::uint32_t>& splitter, std::size_t unit) {
  if (unit >= units_) platform::fatal_internal_error("alphabet unit outside the DFA's byte alphabet");
  touched_.clear();
  for (std::uint32_t target : splitter) {
    for (const std::uint32_t* at = incoming_begin(target, unit); at != incoming_end(target, unit); ++at) {
      const std::uint32_t source = *at;
      const std::uint32_t block = block_of_[source];
      const std::uint32_t front = blocks_[block].begin + marked_[block];
      const std::uint32_t place = location_[source];
      if (place < front) continue;  // already marked
      if (marked_[block] == 0) touched_.push_back(block);
      const std::uint32_t other = elements_[front];
      elements_[front] = source;
      elements_[place] = other;
      location_[source] = front;
      location_[other] = place;
      ++marked_[block];
    }
  }
  for (std::uint32_t block : touched_) {
    const std::uint32_t marked = marked_[block];
    marked_[block] = 0;
    if (marked != blocks_[block].end - blocks_[block].begin) split(block, marked);
  }
}

// Cuts `block` into its first `marked` states (X) and the rest (Y).
void Minimizer::split(std::uint32_t block, std::uint32_t marked) {
  const Block whole = blocks_[block];
  const std::uint32_t cut = whole.begin + marked;
  const bool x_smaller = marked <= whole.end - cut;
  const auto fresh = static_cast<std::uint32_t>(blocks_.size());
  // The smaller half takes the new index, so only its states are relabelled.
  const Block smaller = x_smaller ? Block{whole.begin, cut} : Block{cut, whole.end};
  blocks_.push_back(smaller);
  blocks_[block] = x_smaller ? Block{cut, whole.end} : Block{whole.begin, cut};
  marked_.push_back(0);
  waiting_at_.push_back(0);
  is_waiting_.push_back(false);
  for (std::uint32_t at = smaller.begin; at < smaller.end; ++at) block_of_[elements_[at]] = fresh;

  const std::uint32_t x = x_smaller ? fresh : block;
  const std::uint32_t y = x_smaller ? block : fresh;
  if (is_waiting_[block]) {
    // X takes the waiting place of the block it came from; Y is pushed.
    const std::uint32_t place = waiting_at_[block];
    is_waiting_[block] = false;
    waiting_[place] = x;
    waiting_at_[x] = place;
    is_waiting_[x] = true;
    push_waiting(y);
  } else {
    push_waiting(x_smaller ? x : y);
  }
}

void Minimizer::rewrite() {
  const std::size_t stride2 = dfa_.stride2();
  const auto id_of = [&](std::size_t index) { return StateID::new_unchecked(index << stride2); };

  // Each block's representative is its lowest state; representatives get
  // dense new IDs in their old order.
  std::vector<std::uint32_t> representative(state_len_);
  for (const Block& block : blocks_) {
    const std::uint32_t lowest = *std::min_element(elements_.begin() + block.begin, elements_.begin() + block.end);
    for (std::uint32_t at = block.begin; at < block.end; ++at) representative[elements_[at]] = lowest;
  }
  std::vector<StateID> new_id(state_len_);
  std::size_t kept = 0;
  for (std::size_t index = 0; index < state_len_; ++index) {
    if (representative[index] == index) new_id[index] = id_of(kept++);
  }
  for (std::size_t index = 0; index < state_len_; ++index) new_id[index] = new_id[representative[index]];
  const auto remap = [&](StateID id) { return new_id[id.as_usize() >> stride2]; };

  const dense::PatternMap old_matches = dfa_.pattern_map();

  // A new ID never exceeds the old one, so the rows of representatives
  // still to come are never displaced.
  for (std::size_t index = 0; index < state_len_; ++index) {
    if (representative[index] != index) continue;
    dfa_.remap_state(id_of(index), remap);
    dfa_.swap_states(id_of(index), new_id[index]);
  }
  dfa_.truncate_states(kept);

  const std::vector<StateID> starts(dfa_.start_table().begin(), dfa_.start_table().end());
  for (std::size_t entry = 0; entry < starts.size(); ++entry) {
    const std::size_t group = entry / kStartKindCount;
    const auto kind = static_cast<StartKind>(entry % kStartKindCount);
    const AnchoredMode mode = group == 0   ? AnchoredMode::no()
                              : group == 1 ? AnchoredMode::yes()
                                           : AnchoredMode::pattern(PatternID::new_unchecked(group - 2));
    dfa_.set_start_state(mode, kind, remap(starts[entry]));
  }

  dense::PatternMap new_matches;
  for (const auto& [id, patterns] : old_matches) new_matches.emplace(remap(id), patterns);
  if (!dfa_.set_pattern_map(new_matches).ok()) {
    platform::fatal_internal_error("failed to install the pattern map of a minimized DFA");
  }

  Special& special = dfa_.special_mut();
  const std::size_t stride = dfa_.stride();
  if (special.matches()) {
    StateID low = StateID::new_unchecked(StateID::kMax);
    StateID high = StateID::zero();
    for (std::size_t id = special.min_match.as_usize(); id <= special.max_match.as_usize(); id += stride) {
      const StateID now = remap(StateID::new_unchecked(id));
      low = std::min(low, now);
      high = std::max(high, now);
    }
    special.min_match = low;
    special.max_match = high;
  }
  if (special.starts()) {
    StateID low = StateID::new_unchecked(StateID::kMax);
    StateID high = StateID::zero();
    for (std::size_t id = special.min_start.as_usize(); id <= special.max_start.as_usize(); id += stride) {
      const StateID now = remap(StateID::new_unchecked(id));
      if (now == StateID::zero()) continue;
      low = std::min(low, now);
      high = std::max(high, now);
    }
    if (high == StateID::zero()) low = StateID::zero();
    special.min_start = low;
    special.max_start = high;
  }
  special.quit_id = remap(special.quit_id);
  special.set_max();
  dfa_.check_special();
}

}  // namespace zk::regex::dfa
