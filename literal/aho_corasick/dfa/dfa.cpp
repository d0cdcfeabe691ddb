// Building the DFA's table from the noncontiguous NFA, for one start kind or
// both, and its dump.
#include "literal/aho_corasick/dfa/dfa.h"

#include "literal/aho_corasick/nfa/dump.h"

namespace zk::literal::aho_corasick::dfa {
namespace {

// The targets of NFA state `sid`, one per class, as NFA IDs: the explicit
// transitions, and for the others the failure-resolved next state
// (unanchored) or DEAD (anchored). `unanchored_row` receives the first kind,
// `anchored_row` the second; either may be null.
void fill_rows(const noncontiguous::NFA& nnfa, StateID sid, StateID* unanchored_row,
               StateID* anchored_row) {
  // Both rows are filled in one pass, because an explicit transition is the same for either kind;
  // the rows differ only where it is missing. Classes partition the bytes, so one representative
  // stands for every byte of its class.
  const ByteClasses& classes = nnfa.byte_classes();
  for (std::uint32_t c = 0; c < classes.alphabet_len(); ++c) {
    const std::uint8_t byte = classes.representative(c);
    const StateID next = nnfa.follow_transition(sid, byte);
    if (next != kFailState) {
      if (unanchored_row != nullptr) unanchored_row[c] = next;
      if (anchored_row != nullptr) anchored_row[c] = next;
      continue;
    }
    // Reached only when the state has no transition of its own. This lookup follows the failure
    // links now, so a search never has to.
    if (unanchored_row != nullptr) unanchored_row[c] = nnfa.next_state(Anchored::No, sid, byte);
    if (anchored_row != nullptr) anchored_row[c] = kDeadState;
  }
}

}  // namespace

// Sizes and checks the table first, then fills it with NFA state IDs, turns those into row offsets
// and sets the special IDs by the same mapping. Match lists are copied along with their rows. The
// NFA is only read, so one NFA can be converted several times.
BuildResult<DFA> Builder::build_from_noncontiguous(const noncontiguous::NFA& nnfa) const {
  DFA dfa;
  dfa.byte_classes_ = nnfa.byte_classes();
  dfa.alphabet_len_ = dfa.byte_classes_.alphabet_len();
  dfa.stride2_ = dfa.byte_classes_.stride2();
  const std::uint64_t stride = std::uint64_t{1} << dfa.stride2_;
  const std::uint64_t n = nnfa.states_len();
  const bool both = start_kind_ == StartKind::Both;
  // Dead, fail and the two starts take one row each and every other state takes two: 4 + 2 * (n -
  // 4) = 2n - 4. With n = 6 that is 8 rows.
  dfa.state_len_ = both ? 2 * n - 4 : n;
  const std::uint64_t table_len = dfa.state_len_ * stride;
  // The largest ID is the offset of the last row, not the table length. It is checked in 64 bits
  // before anything is allocated, so the narrowing casts to StateID below cannot lose bits.
  if (table_len - stride > kMaxId) return platform::make_err(BuildError::state_id_overflow(kMaxId, table_len - stride));

  const Special& nspecial = nnfa.special();
  // Match states start at row 2, so the list of row r is at index r - 2. A largest NFA match ID of
  // 3 means states 2 and 3: two lists, or four when each state has two rows.
  dfa.matches_.resize((nspecial.max_match_id - 1) * (both ? 2 : 1));
  // Filling with DEAD also covers the cells between the alphabet length and the stride, which no
  // class indexes, and the dead and fail rows of a Both build, which are never filled.
  dfa.trans_.assign(table_len, kDeadState);
  dfa.pattern_lens_ = nnfa.pattern_lens();
  dfa.prefilter_ = nnfa.shared_prefilter();
  dfa.match_kind_ = nnfa.match_kind();
  dfa.min_pattern_len_ = nnfa.min_pattern_len();
  dfa.max_pattern_len_ = nnfa.max_pattern_len();

  // Takes a plain row index, not a scaled ID. An NFA state without matches is skipped, unless its
  // ID lies in the match range, where an empty list means the NFA is inconsistent.
  auto copy_matches = [&](StateID sid, std::uint64_t row_index) {
    if (nnfa.state(sid).matches == 0) {
      if (sid >= 2 && sid <= nspecial.max_match_id) {
        fatal_internal_error("match state must have non-empty pids");
      }
      return;
    }
    if (row_index < 2 || row_index - 2 >= dfa.matches_.size()) {
      fatal_internal_error("match row outside the DFA's match lists");
    }
    std::vector<PatternID>& list = dfa.matches_[row_index - 2];
    nnfa.for_each_match(sid, [&](PatternID pid) { list.push_back(pid); });
    // Each list is filled once, so adding its full size here counts it once; the two copies of a
    // state in a Both build are counted separately.
    dfa.matches_memory_usage_ += 4 * list.size();
  };
  auto row = [&](std::uint64_t row_index) { return dfa.trans_.data() + row_index * stride; };
  const auto scale = [&](StateID sid) { return static_cast<StateID>(sid * stride); };

  // With one start kind, row i is NFA state i, so multiplying by the stride is the whole
  // translation: at stride 4, target 4 becomes 16.
  if (!both) {
    const bool anchored = start_kind_ == StartKind::Anchored;
    for (StateID sid = 0; sid < n; ++sid) {
      StateID* targets = row(sid);
      fill_rows(nnfa, sid, anchored ? nullptr : targets, anchored ? targets : nullptr);
      for (std::uint32_t c = 0; c < dfa.alphabet_len_; ++c) targets[c] = scale(targets[c]);
      copy_matches(sid, sid);
    }
    dfa.special_.max_special_id = scale(nspecial.max_special_id);
    dfa.special_.max_match_id = scale(nspecial.max_match_id);
    // The start that was not asked for stays DEAD, which start_state() reports as an error.
    if (anchored) {
      dfa.special_.start_anchored_id = scale(nspecial.start_anchored_id);
    } else {
      dfa.special_.start_unanchored_id = scale(nspecial.start_unanchored_id);
    }
  } else {
    // Two passes are needed, since a row may lead to a state whose own row has no number yet. The
    // first pass stores NFA IDs and records where each state went; the second replaces them
    // through the map that fits the row.
    std::vector<StateID> unanchored_map(n, kDeadState);
    std::vector<StateID> anchored_map(n, kDeadState);
    std::vector<bool> anchored_row(dfa.state_len_, false);
    std::uint64_t next_row = 0;
    for (StateID sid = 0; sid < n; ++sid) {
      if (sid == kDeadState || sid == kFailState) {
        // Both maps share this one row, so next_row advances once.
        unanchored_map[sid] = anchored_map[sid] = scale(static_cast<StateID>(next_row++));
        continue;
      }
      if (sid == nspecial.start_unanchored_id || sid == nspecial.start_anchored_id) {
        const bool anchored = sid == nspecial.start_anchored_id;
        const std::uint64_t r = next_row++;
        (anchored ? anchored_map : unanchored_map)[sid] = scale(static_cast<StateID>(r));
        anchored_row[r] = anchored;
        // Start rows keep the explicit targets; the unanchored start has one
        // for every byte.
        fill_rows(nnfa, sid, nullptr, row(r));
        copy_matches(sid, r);
        continue;
      }
      // The anchored copy must directly follow the unanchored one: the special range limits set
      // below rely on it being the higher of the pair.
      const std::uint64_t u = next_row++;
      const std::uint64_t a = next_row++;
      unanchored_map[sid] = scale(static_cast<StateID>(u));
      anchored_map[sid] = scale(static_cast<StateID>(a));
      anchored_row[a] = true;
      fill_rows(nnfa, sid, row(u), row(a));
      copy_matches(sid, u);
      copy_matches(sid, a);
    }
    for (std::uint64_t r = 0; r < dfa.state_len_; ++r) {
      const std::vector<StateID>& map = anchored_row[r] ? anchored_map : unanchored_map;
      StateID* targets = row(r);
      for (std::uint32_t c = 0; c < dfa.alphabet_len_; ++c) targets[c] = map[targets[c]];
    }
    // The anchored map gives the last row of a state, so the limits cover both copies. If NFA
    // state 3 is the last match state, its rows are 4 and 5 and the limit is row 5.
    dfa.special_.max_special_id = anchored_map[nspecial.max_special_id];
    dfa.special_.max_match_id = anchored_map[nspecial.max_match_id];
    dfa.special_.start_unanchored_id = unanchored_map[nspecial.start_unanchored_id];
    dfa.special_.start_anchored_id = anchored_map[nspecial.start_anchored_id];
  }

  dfa.trans_.shrink_to_fit();
  dfa.pattern_lens_.shrink_to_fit();
  dfa.matches_.shrink_to_fit();
  return dfa;
}

BuildResult<DFA> Builder::build(std::span<const std::string_view> patterns) const {
  BuildResult<noncontiguous::NFA> nnfa = noncontiguous_.build(patterns);
  if (!nnfa.ok()) return std::move(nnfa).take_error();
  return build_from_noncontiguous(nnfa.value());
}

BuildResult<DFA> Builder::build(const std::vector<std::string>& patterns) const {
  // The views borrow the strings, which outlive the call.
  const std::vector<std::string_view> views(patterns.begin(), patterns.end());
  return build(std::span<const std::string_view>(views));
}

std::uint64_t DFA::memory_usage() const {
  return trans_.size() * sizeof(StateID) + matches_.size() * sizeof(std::vector<PatternID>) +
         matches_memory_usage_ + shared_memory_usage();
}

void DFA::append_debug(std::string& out) const {
  out += "dfa::DFA(\n";
  const std::uint64_t stride = std::uint64_t{1} << stride2_;
  for (std::uint64_t r = 0; r < state_len_; ++r) {
    const auto id = static_cast<StateID>(r * stride);
    // The fail row's ID falls inside the is_match() range although it has no match list, so going
    // on to the code below would end in a fatal error.
    if (r == 1) {
      out += "F ";
      dump::padded_id(out, id);
      out += ":\n";
      continue;
    }
    dump::marker(out, id == kDeadState, is_match(id), is_start(id));
    dump::padded_id(out, id);
    out += ": ";
    dump::RunWriter runs(out, UINT64_MAX);
    // Runs over the classes, not the stride, so padding cells are not printed.
    for (std::uint32_t c = 0; c < alphabet_len_; ++c) {
      runs.add(static_cast<std::uint8_t>(c), trans_[id + c]);
    }
    runs.finish();
    out += '\n';
    if (is_match(id)) {
      out += " matches: ";
      const std::vector<PatternID>& list = match_list(id);
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(list[i]);
      }
      out += '\n';
    }
  }
  dump::summary_head(out, match_kind_, prefilter_.has_value(), state_len_, pattern_lens_.size(),
                     min_pattern_len_, max_pattern_len_);
  out += "alphabet length: " + std::to_string(alphabet_len_) + "\n";
  out += "stride: " + std::to_string(stride) + "\n";
  out += "byte classes: " + byte_classes_.debug() + "\n";
  out += "memory usage: " + std::to_string(memory_usage()) + "\n)\n";
}

}  // namespace zk::literal::aho_corasick::dfa
