// Converting the noncontiguous NFA into the word layout, and the layout's
// match access and dump.
#include "literal/aho_corasick/nfa/contiguous.h"

#include "literal/aho_corasick/nfa/dump.h"

namespace zk::literal::aho_corasick::contiguous {

// Flattens a pointer-like state graph into one word vector in two passes, then reads matches and
// dumps back out of it. The first pass appends each state with its links still holding old IDs and
// records its offset in a map, because a link may name a state not yet laid out. The second pass
// replaces those links through the map. The readers find a state's match word by measuring its
// header and transitions, so they must agree with the builder on every state form's length.
BuildResult<NFA> Builder::build_from_noncontiguous(const noncontiguous::NFA& nnfa) const {
  NFA nfa;
  nfa.byte_classes_ = byte_classes_ ? nnfa.byte_classes() : ByteClasses::singletons();
  nfa.alphabet_len_ = nfa.byte_classes_.alphabet_len();
  nfa.pattern_lens_ = nnfa.pattern_lens();
  nfa.state_count_ = nnfa.states_len();
  nfa.prefilter_ = nnfa.shared_prefilter();
  nfa.match_kind_ = nnfa.match_kind();
  nfa.min_pattern_len_ = nnfa.min_pattern_len();
  nfa.max_pattern_len_ = nnfa.max_pattern_len();
  if (nnfa.states_len() > 2147483647u) {
    fatal_internal_error(
        "cannot create iterator for StateID when number of elements exceed 2147483647");
  }
  if (nfa.alphabet_len_ == 0) fatal_internal_error("equivalence classes are never empty");

  std::vector<StateID> map(nnfa.states_len(), kDeadState);
  std::vector<std::uint32_t>& words = nfa.words_;
  for (StateID sid = 0; sid < nnfa.states_len(); ++sid) {
    // FAIL gets no words and maps to itself, so the empty cells of dense rows keep their value
    // when the second pass remaps them.
    if (sid == kFailState) {
      map[kFailState] = kFailState;
      continue;
    }
    if (words.size() > kMaxId) return platform::make_err(BuildError::state_id_overflow(kMaxId, words.size()));
    const auto id = static_cast<StateID>(words.size());
    const noncontiguous::State& state = nnfa.state(sid);
    std::uint32_t n = 0;
    nnfa.for_each_transition(sid, [&](std::uint8_t, StateID) { ++n; });
    const bool is_match = state.matches != 0;

    // The limit of 127 keeps a sparse count clear of the header tags 254 and 255. The start and
    // dead states list all 256 bytes, so they become dense even with a dense depth of 0.
    if (state.depth < dense_depth_ || n > 127) {
      words.push_back(kKindDense);
      words.push_back(state.fail);
      words.resize(words.size() + nfa.alphabet_len_, kFailState);
      nnfa.for_each_transition(sid, [&](std::uint8_t byte, StateID next) {
        words[id + 2 + nfa.byte_classes_[byte]] = next;
      });
    } else if (n == 1 && !is_match) {
      nnfa.for_each_transition(sid, [&](std::uint8_t byte, StateID next) {
        // Class 5 gives 254 + 5 * 256 = 1534.
        words.push_back(kKindOne | (std::uint32_t{nfa.byte_classes_[byte]} << 8));
        words.push_back(state.fail);
        words.push_back(next);
      });
    } else {
      words.push_back(n);
      words.push_back(state.fail);
      // Kept as an index, since pushing targets below may reallocate the vector.
      const std::size_t classes_at = words.size();
      words.resize(words.size() + (n + 3) / 4, 0);
      std::uint32_t i = 0;
      std::uint32_t last = 0;
      nnfa.for_each_transition(sid, [&](std::uint8_t byte, StateID next) {
        last = nfa.byte_classes_[byte];
        words[classes_at + i / 4] |= last << (8 * (i % 4));
        words.push_back(next);
        ++i;
      });
      // Padding with zeros would make class 0 match an unused slot and send next_state past the
      // targets. With n = 5, slots 5 to 7 repeat the fifth class, and the search meets the real
      // slot 4 first.
      for (; i % 4 != 0; ++i) words[classes_at + i / 4] |= last << (8 * (i % 4));
    }

    if (is_match) {
      std::uint32_t m = 0;
      nnfa.for_each_match(sid, [&](PatternID) { ++m; });
      if (m == 1) {
        nnfa.for_each_match(sid, [&](PatternID pid) {
          // Bit 31 tells a lone pattern ID from a count, so neither value may use it itself.
          if ((pid & kSinglePattern) != 0) fatal_internal_error("pattern ID with its top bit set");
          words.push_back(kSinglePattern | pid);
        });
      } else {
        if ((m & kSinglePattern) != 0) fatal_internal_error("match count with its top bit set");
        words.push_back(m);
        nnfa.for_each_match(sid, [&](PatternID pid) { words.push_back(pid); });
      }
    }
    map[sid] = id;
  }

  // Every word rewritten below is a state's failure or transition target,
  // still a noncontiguous ID: its new ID is map[target].
  auto remap = [&](std::uint32_t at) {
    // Each link may pass through here only once: a second pass would take the new offset for an
    // old ID.
    if (at >= words.size()) fatal_internal_error("state layout runs past the contiguous NFA");
    if (words[at] >= map.size()) fatal_internal_error("transition target outside the noncontiguous NFA");
    words[at] = map[words[at]];
  };
  for (StateID sid = 0; sid < map.size(); ++sid) {
    if (sid == kFailState) continue;
    const StateID id = map[sid];
    remap(id + 1);
    const std::uint32_t kind = words[id] & 0xFF;
    std::uint32_t first = id + 2;
    std::uint32_t count = 0;
    if (kind == kKindDense) {
      count = nfa.alphabet_len_;
    } else if (kind == kKindOne) {
      count = 1;
    } else {
      // Skips the packed classes, which are not IDs: a count of 5 takes two class words, so the
      // targets start at id + 4. Match words lie after the last target and stay untouched.
      first += (kind + 3) / 4;
      count = kind;
    }
    for (std::uint32_t i = first; i < first + count; ++i) remap(i);
  }

  // States were appended in ascending ID order, so offsets keep that order and range comparisons
  // against these bounds still hold. Without patterns, max_match_id is 1 and stays 1.
  const Special& special = nnfa.special();
  nfa.special_.max_special_id = map[special.max_special_id];
  nfa.special_.max_match_id = map[special.max_match_id];
  nfa.special_.start_unanchored_id = map[special.start_unanchored_id];
  nfa.special_.start_anchored_id = map[special.start_anchored_id];
  words.shrink_to_fit();
  nfa.pattern_lens_.shrink_to_fit();
  return nfa;
}

// Expects a match state; for another state, the word at the match offset belongs to the next
// state. For the words 3, 0, 1, 2, index 2 skips the count and returns 2.
PatternID NFA::match_pattern(StateID id, std::uint64_t index) const {
  const std::uint32_t at = match_offset(id);
  if (at >= words_.size()) fatal_internal_error("match list outside the contiguous NFA");
  const std::uint32_t word = words_[at];
  if ((word & kSinglePattern) != 0) {
    if (index != 0) fatal_internal_error("match index outside a single-pattern state");
    return word & ~kSinglePattern;
  }
  if (index >= word) fatal_internal_error("match index outside the state's match list");
  return words_[at + 1 + index];
}

std::uint64_t NFA::state_words(StateID id) const {
  // A dense state with four classes and three matches takes 2 + 4 + 1 + 3 = 10 words.
  std::uint64_t len = 2 + transition_words(id);
  if (is_match(id)) len += match_len(id) == 1 ? 1 : 1 + match_len(id);
  return len;
}

std::uint64_t NFA::memory_usage() const {
  return 4 * words_.size() + shared_memory_usage();
}

void NFA::append_debug(std::string& out) const {
  out += "contiguous::NFA(\n";
  // Offsets advance by whole states, so a wrong length would make the next header be read from the
  // middle of a state.
  for (std::uint64_t offset = 0; offset < words_.size(); offset += state_words(
                                                            static_cast<StateID>(offset))) {
    if (offset > kMaxId) fatal_internal_error("state offset past the largest state ID");
    const auto id = static_cast<StateID>(offset);
    const std::uint32_t* state = words_.data() + id;
    dump::marker(out, id == kDeadState, is_match(id), is_start(id));
    dump::padded_id(out, id);
    out += '(';
    dump::padded_id(out, state[1]);
    out += "): ";
    dump::RunWriter runs(out, kFailState);
    const std::uint32_t kind = state[0] & 0xFF;
    if (kind == kKindDense) {
      for (std::uint32_t c = 0; c < alphabet_len_; ++c) {
        // The keys are classes, not bytes, though they print in the escaped byte notation; the
        // byte classes line below translates them.
        runs.add(static_cast<std::uint8_t>(c), state[2 + c]);
      }
    } else if (kind == kKindOne) {
      runs.add(static_cast<std::uint8_t>(state[0] >> 8), state[2]);
    } else {
      const std::uint32_t class_words = (kind + 3) / 4;
      // Stops at the real count, so padded classes are not printed. Entry 4 is read from the low
      // byte of the second class word.
      for (std::uint32_t i = 0; i < kind; ++i) {
        runs.add(static_cast<std::uint8_t>(state[2 + i / 4] >> (8 * (i % 4))),
                 state[2 + class_words + i]);
      }
    }
    runs.finish();
    out += '\n';
    if (is_match(id)) {
      out += "         matches: ";
      for (std::uint64_t i = 0; i < match_len(id); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(match_pattern(id, i));
      }
      out += '\n';
    }
    // FAIL has no words for the loop to reach, so its line is written by hand after the dead
    // state.
    if (id == kDeadState) {
      out += "F ";
      dump::padded_id(out, kFailState);
      out += ":\n";
    }
  }
  // The state count includes FAIL, one more than the number of states stored in the words.
  dump::summary_head(out, match_kind_, prefilter_.has_value(), state_count_,
                     pattern_lens_.size(), min_pattern_len_, max_pattern_len_);
  out += "alphabet length: " + std::to_string(alphabet_len_) + "\n";
  out += "byte classes: " + byte_classes_.debug() + "\n";
  out += "memory usage: " + std::to_string(memory_usage()) + "\n)\n";
}

}  // namespace zk::literal::aho_corasick::contiguous
