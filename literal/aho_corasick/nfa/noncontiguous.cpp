// Building the noncontiguous NFA: trie, start states, dense rows, failure
// links, the state shuffle; and its match-list access and dump.
#include "literal/aho_corasick/nfa/noncontiguous.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "literal/aho_corasick/nfa/dump.h"

namespace zk::literal::aho_corasick::noncontiguous {

// One build: the NFA under construction and the prefilter builder beside it.
class Compiler {
 public:
  Compiler(const Builder& options, std::span<const std::string_view> patterns)
      : options_(options), patterns_(patterns), prefilter_(options.get_match_kind()) {
    nfa_.match_kind_ = options.get_match_kind();
  }

  BuildResult<NFA> compile();

 private:
  using Error = std::optional<BuildError>;

  bool leftmost() const { return nfa_.match_kind_ != MatchKind::Standard; }
  bool is_match_state(StateID id) const { return nfa_.states_[id].matches != 0; }
  bool use_prefilter() const { return options_.get_prefilter() && !options_.get_ascii_case_insensitive(); }

  // Every build step in order; the NFA is complete when it returns no error.
  Error compile_steps();
  Error alloc_state(SmallIndex depth, StateID& id);
  Error add_transition(StateID from, std::uint8_t byte, StateID next);
  Error init_full_state(StateID id, StateID next);
  Error add_match(StateID id, PatternID pid);
  Error copy_matches(StateID src, StateID dst);
  // The other case of an ASCII letter under case insensitivity.
  std::optional<std::uint8_t> other_case(std::uint8_t byte) const;
  void reserve_for_trie();
  Error build_trie();
  void lay_out_transition_lists();
  void set_anchored_start();
  Error densify();
  Error fill_failure_transitions();
  void close_leftmost_empty_start();
  void shuffle();
  void lay_out_match_lists();

  const Builder& options_;
  std::span<const std::string_view> patterns_;
  PrefilterBuilder prefilter_;
  ByteClassSet class_set_;
  NFA nfa_;
  // Last entry of each state's match list, for appending in constant time.
  std::vector<std::uint32_t> match_tail_;
  // The unanchored start state's transitions while the trie is built, by
  // byte: its list holds all 256 bytes, too long to walk for every pattern.
  std::array<StateID, 256> start_next_{};
};

#define ZK_TRY(expr)                 \
  do {                               \
    if (Error error_ = (expr)) return *error_; \
  } while (false)

Compiler::Error Compiler::alloc_state(SmallIndex depth, StateID& id) {
  if (nfa_.states_.size() > kMaxId) {
    return BuildError::state_id_overflow(kMaxId, nfa_.states_.size());
  }
  // SmallIndex is a plain 32-bit index; its largest valid value ("MAX" in
  // the message) is kMaxId, 2^31 - 2.
  if (depth > kMaxId) fatal_internal_error("patterns longer than SmallIndex::MAX are not allowed");
  id = static_cast<StateID>(nfa_.states_.size());
  State state;
  state.fail = nfa_.special_.start_unanchored_id;
  state.depth = depth;
  nfa_.states_.push_back(state);
  match_tail_.push_back(0);
  return std::nullopt;
}

Compiler::Error Compiler::add_transition(StateID from, std::uint8_t byte, StateID next) {
  if (from == nfa_.special_.start_unanchored_id) start_next_[byte] = next;
  State& state = nfa_.states_[from];
  if (state.dense != 0) nfa_.dense_[state.dense + nfa_.byte_classes_[byte]] = next;
  std::vector<Transition>& sparse = nfa_.sparse_;
  const std::uint32_t head = state.sparse;
  if (head != 0 && sparse[head].byte <= byte) {
    std::uint32_t prev = head;
    while (sparse[prev].link != 0 && sparse[sparse[prev].link].byte <= byte) {
      prev = sparse[prev].link;
    }
    if (sparse[prev].byte == byte) {
      sparse[prev].next = next;
      return std::nullopt;
    }
    if (sparse.size() > kMaxId) return BuildError::state_id_overflow(kMaxId, sparse.size());
    const auto index = static_cast<std::uint32_t>(sparse.size());
    sparse.push_back(Transition{byte, next, sparse[prev].link});
    sparse[prev].link = index;
    return std::nullopt;
  }
  if (sparse.size() > kMaxId) return BuildError::state_id_overflow(kMaxId, sparse.size());
  state.sparse = static_cast<std::uint32_t>(sparse.size());
  sparse.push_back(Transition{byte, next, head});
  return std::nullopt;
}

Compiler::Error Compiler::init_full_state(StateID id, StateID next) {
  if (nfa_.states_[id].dense != 0) fatal_internal_error("state must not be dense yet");
  if (nfa_.states_[id].sparse != 0) fatal_internal_error("state must have zero transitions");
  std::vector<Transition>& sparse = nfa_.sparse_;
  if (sparse.size() + 255 > kMaxId) {
    return BuildError::state_id_overflow(kMaxId, sparse.size() + 255);
  }
  const auto first = static_cast<std::uint32_t>(sparse.size());
  for (std::uint32_t b = 0; b < 256; ++b) {
    sparse.push_back(Transition{static_cast<std::uint8_t>(b), next, b < 255 ? first + b + 1 : 0});
  }
  nfa_.states_[id].sparse = first;
  return std::nullopt;
}

Compiler::Error Compiler::add_match(StateID id, PatternID pid) {
  std::vector<MatchEntry>& matches = nfa_.matches_;
  if (matches.size() > kMaxId) return BuildError::state_id_overflow(kMaxId, matches.size());
  const auto index = static_cast<std::uint32_t>(matches.size());
  matches.push_back(MatchEntry{pid, 0});
  if (match_tail_[id] == 0) {
    nfa_.states_[id].matches = index;
  } else {
    matches[match_tail_[id]].link = index;
  }
  match_tail_[id] = index;
  return std::nullopt;
}

Compiler::Error Compiler::copy_matches(StateID src, StateID dst) {
  for (std::uint32_t link = nfa_.states_[src].matches; link != 0;
       link = nfa_.matches_[link].link) {
    ZK_TRY(add_match(dst, nfa_.matches_[link].pid));
  }
  return std::nullopt;
}

std::optional<std::uint8_t> Compiler::other_case(std::uint8_t byte) const {
  if (!options_.get_ascii_case_insensitive()) return std::nullopt;
  if (byte >= 'A' && byte <= 'Z') return static_cast<std::uint8_t>(byte + ('a' - 'A'));
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - ('a' - 'A'));
  return std::nullopt;
}

// Room for the trie at its largest (no shared prefix: a state and one
// transition per byte, two under case insensitivity), so that large pattern
// lists are not copied over and over as the vectors grow; capped, since a
// reservation only spares copies.
void Compiler::reserve_for_trie() {
  constexpr std::size_t kMaxReservedBytes = std::size_t{1} << 20;
  std::size_t bytes = 0;
  for (const std::string_view pattern : patterns_) bytes += pattern.size();
  bytes = std::min(bytes, kMaxReservedBytes);
  nfa_.states_.reserve(nfa_.states_.size() + bytes);
  match_tail_.reserve(match_tail_.size() + bytes);
  nfa_.sparse_.reserve(nfa_.sparse_.size() + (options_.get_ascii_case_insensitive() ? 2 : 1) * bytes);
  nfa_.matches_.reserve(nfa_.matches_.size() + patterns_.size());
  nfa_.pattern_lens_.reserve(patterns_.size());
}

Compiler::Error Compiler::build_trie() {
  const bool drop_after_match = nfa_.match_kind_ == MatchKind::LeftmostFirst;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    const std::string_view pattern = patterns_[i];
    if (i > kMaxId) return BuildError::pattern_id_overflow(kMaxId, i);
    const auto pid = static_cast<PatternID>(i);
    if (pattern.size() > kMaxId) return BuildError::pattern_too_long(pid, pattern.size());

    if (pattern.size() < nfa_.min_pattern_len_) nfa_.min_pattern_len_ = pattern.size();
    if (pattern.size() > nfa_.max_pattern_len_) nfa_.max_pattern_len_ = pattern.size();
    nfa_.pattern_lens_.push_back(static_cast<SmallIndex>(pattern.size()));
    if (nfa_.pattern_lens_.size() != i + 1) {
      fatal_internal_error("expected number of patterns to match pattern ID");
    }
    if (use_prefilter()) prefilter_.add(pattern);

    StateID prev = nfa_.special_.start_unanchored_id;
    bool saw_match = false;
    bool dropped = false;
    for (std::size_t depth = 0; depth < pattern.size(); ++depth) {
      saw_match = saw_match || is_match_state(prev);
      if (drop_after_match && saw_match) {
        dropped = true;
        break;
      }
      const auto byte = static_cast<std::uint8_t>(pattern[depth]);
      class_set_.set_range_boundary(byte);
      const std::optional<std::uint8_t> other = other_case(byte);
      if (other) class_set_.set_range_boundary(*other);
      const StateID next =
          prev == nfa_.special_.start_unanchored_id ? start_next_[byte] : nfa_.follow_transition(prev, byte);
      if (next != kFailState) {
        prev = next;
        continue;
      }
      StateID added = 0;
      ZK_TRY(alloc_state(static_cast<SmallIndex>(depth), added));
      ZK_TRY(add_transition(prev, byte, added));
      if (other) ZK_TRY(add_transition(prev, *other, added));
      prev = added;
    }
    if (!dropped) ZK_TRY(add_match(prev, pid));
  }
  return std::nullopt;
}

// Lays each state's transition list out contiguously, in state order and
// byte order, as the trie interleaved the lists of many states: the walks
// of the later steps then read a list from one place. Every entry belongs
// to one state and no entry is added after the trie, so the vector keeps
// its size.
void Compiler::lay_out_transition_lists() {
  const std::vector<Transition>& old = nfa_.sparse_;
  std::vector<Transition> laid_out;
  laid_out.reserve(old.size());
  laid_out.push_back(Transition{});
  for (State& state : nfa_.states_) {
    if (state.sparse == 0) continue;
    const auto first = static_cast<std::uint32_t>(laid_out.size());
    for (std::uint32_t link = state.sparse; link != 0; link = old[link].link) {
      laid_out.push_back(Transition{old[link].byte, old[link].next, static_cast<std::uint32_t>(laid_out.size() + 1)});
    }
    laid_out.back().link = 0;
    state.sparse = first;
  }
  if (laid_out.size() != old.size()) fatal_internal_error("a transition belongs to no state");
  nfa_.sparse_ = std::move(laid_out);
}

void Compiler::set_anchored_start() {
  const Special& special = nfa_.special_;
  std::vector<Transition>& sparse = nfa_.sparse_;
  std::uint32_t unanchored = nfa_.states_[special.start_unanchored_id].sparse;
  std::uint32_t anchored = nfa_.states_[special.start_anchored_id].sparse;
  while (unanchored != 0 && anchored != 0) {
    sparse[anchored].next = sparse[unanchored].next;
    unanchored = sparse[unanchored].link;
    anchored = sparse[anchored].link;
  }
}

Compiler::Error Compiler::densify() {
  const std::uint32_t alphabet_len = nfa_.byte_classes_.alphabet_len();
  for (StateID id = 2; id < nfa_.states_.size(); ++id) {
    if (nfa_.states_[id].depth >= options_.get_dense_depth()) continue;
    std::vector<StateID>& dense = nfa_.dense_;
    if (dense.size() > kMaxId) return BuildError::state_id_overflow(kMaxId, dense.size());
    const auto row = static_cast<std::uint32_t>(dense.size());
    dense.resize(dense.size() + alphabet_len, kFailState);
    nfa_.for_each_transition(id, [&](std::uint8_t byte, StateID next) {
      dense[row + nfa_.byte_classes_[byte]] = next;
    });
    nfa_.states_[id].dense = row;
  }
  return std::nullopt;
}

Compiler::Error Compiler::fill_failure_transitions() {
  const StateID start = nfa_.special_.start_unanchored_id;
  std::vector<State>& states = nfa_.states_;
  std::deque<StateID> queue;
  std::vector<bool> queued(states.size(), false);
  nfa_.for_each_transition(start, [&](std::uint8_t, StateID next) {
    if (next == start || queued[next]) return;
    queued[next] = true;
    queue.push_back(next);
    if (leftmost() && is_match_state(next)) states[next].fail = kDeadState;
  });

  const PatternID empty_first = states[start].matches == 0
                                    ? 0
                                    : nfa_.matches_[states[start].matches].pid;
  while (!queue.empty()) {
    const StateID id = queue.front();
    queue.pop_front();
    for (std::uint32_t link = states[id].sparse; link != 0; link = nfa_.sparse_[link].link) {
      const Transition t = nfa_.sparse_[link];
      // Both cases of a letter lead to one state, which is linked once.
      if (queued[t.next]) continue;
      queued[t.next] = true;
      queue.push_back(StateID{t.next});
      if (leftmost() && is_match_state(t.next)) {
        states[t.next].fail = kDeadState;
        continue;
      }
      StateID fail = states[id].fail;
      StateID target = nfa_.follow_transition(fail, t.byte);
      while (target == kFailState) {
        fail = states[fail].fail;
        target = nfa_.follow_transition(fail, t.byte);
      }
      states[t.next].fail = target;
      ZK_TRY(copy_matches(target, t.next));
    }
    if (leftmost() || states[start].matches == 0) continue;
    // The empty patterns' IDs arrive as one block, either here or already
    // with the failure target's list; adding them twice would report an
    // overlapping empty match twice.
    bool present = false;
    nfa_.for_each_match(id, [&](PatternID pid) { present = present || pid == empty_first; });
    if (!present) ZK_TRY(copy_matches(start, id));
  }
  return std::nullopt;
}

void Compiler::close_leftmost_empty_start() {
  const StateID start = nfa_.special_.start_unanchored_id;
  if (!leftmost() || !is_match_state(start)) return;
  State& state = nfa_.states_[start];
  for (std::uint32_t link = state.sparse; link != 0; link = nfa_.sparse_[link].link) {
    Transition& t = nfa_.sparse_[link];
    if (t.next != start) continue;
    t.next = kDeadState;
    if (state.dense != 0) nfa_.dense_[state.dense + nfa_.byte_classes_[t.byte]] = kDeadState;
  }
}

void Compiler::shuffle() {
  Special& special = nfa_.special_;
  if (!(special.start_unanchored_id < special.start_anchored_id)) {
    fatal_internal_error("assertion failed: old_start_uid < old_start_aid");
  }
  if (special.start_anchored_id != 3) {
    fatal_internal_error("anchored start state should be at index 3");
  }
  std::vector<State>& states = nfa_.states_;
  // map[p] = the original ID of the state now at position p.
  std::vector<StateID> map(states.size());
  for (StateID i = 0; i < map.size(); ++i) map[i] = i;
  auto swap_states = [&](StateID a, StateID b) {
    std::swap(states[a], states[b]);
    std::swap(map[a], map[b]);
  };
  StateID next = 4;
  for (StateID i = 4; i < states.size(); ++i) {
    if (states[i].matches != 0) swap_states(i, next++);
  }
  swap_states(3, next - 1);
  swap_states(2, next - 2);
  special.max_match_id = next - 3;
  special.start_unanchored_id = next - 2;
  special.start_anchored_id = next - 1;
  if (states[special.start_anchored_id].matches != 0) {
    special.max_match_id = special.start_anchored_id;
  }

  std::vector<StateID> new_id(states.size());
  for (StateID p = 0; p < map.size(); ++p) new_id[map[p]] = p;
  for (State& state : states) state.fail = new_id[state.fail];
  for (Transition& t : nfa_.sparse_) t.next = new_id[t.next];
  for (StateID& target : nfa_.dense_) target = new_id[target];
}

// Lays each match state's list out contiguously, in state order, so that a
// state's i-th match is i entries after its first and the list's length is
// the distance to the next match state's first entry: the overlapping search
// reports each match in constant time. Match states are exactly
// 2..max_match_id after shuffle(); every entry belongs to one state
// (add_match only appends), so the vector keeps its size and the links stay
// valid for the walks over them.
void Compiler::lay_out_match_lists() {
  const std::vector<MatchEntry>& old = nfa_.matches_;
  std::vector<MatchEntry> laid_out;
  laid_out.reserve(old.size());
  laid_out.push_back(MatchEntry{});
  const StateID max_match_id = nfa_.special_.max_match_id;
  for (StateID id = 0; id < nfa_.states_.size(); ++id) {
    State& state = nfa_.states_[id];
    const bool match_state = id >= 2 && id <= max_match_id;
    if ((state.matches != 0) != match_state) {
      fatal_internal_error("match states must be exactly the states 2..max_match_id");
    }
    if (state.matches == 0) continue;
    const auto first = static_cast<std::uint32_t>(laid_out.size());
    for (std::uint32_t link = state.matches; link != 0; link = old[link].link) {
      laid_out.push_back(MatchEntry{old[link].pid, static_cast<std::uint32_t>(laid_out.size() + 1)});
    }
    laid_out.back().link = 0;
    state.matches = first;
  }
  if (laid_out.size() != old.size()) fatal_internal_error("a match entry belongs to no state");
  nfa_.matches_ = std::move(laid_out);
}

BuildResult<NFA> Compiler::compile() {
  if (Error error = compile_steps()) return platform::make_err(std::move(*error));
  return std::move(nfa_);
}

Compiler::Error Compiler::compile_steps() {
  nfa_.sparse_.push_back(Transition{});
  nfa_.matches_.push_back(MatchEntry{});
  nfa_.dense_.push_back(0);

  StateID id = 0;
  for (int i = 0; i < 4; ++i) ZK_TRY(alloc_state(0, id));
  nfa_.special_.start_unanchored_id = 2;
  nfa_.special_.start_anchored_id = 3;
  nfa_.states_[3].fail = 2;
  ZK_TRY(init_full_state(2, kFailState));
  start_next_.fill(kFailState);
  ZK_TRY(init_full_state(3, kFailState));
  ZK_TRY(init_full_state(kDeadState, kDeadState));

  reserve_for_trie();
  ZK_TRY(build_trie());
  lay_out_transition_lists();
  nfa_.byte_classes_ = ByteClasses::from_set(class_set_);

  set_anchored_start();
  ZK_TRY(copy_matches(2, 3));
  nfa_.states_[3].fail = kDeadState;

  for (std::uint32_t link = nfa_.states_[2].sparse; link != 0; link = nfa_.sparse_[link].link) {
    if (nfa_.sparse_[link].next == kFailState) nfa_.sparse_[link].next = 2;
  }

  ZK_TRY(densify());
  ZK_TRY(fill_failure_transitions());
  close_leftmost_empty_start();
  shuffle();
  lay_out_match_lists();

  nfa_.prefilter_ = prefilter_.build();
  nfa_.special_.max_special_id =
      nfa_.prefilter_ ? nfa_.special_.start_anchored_id : nfa_.special_.max_match_id;

  nfa_.states_.shrink_to_fit();
  nfa_.sparse_.shrink_to_fit();
  nfa_.dense_.shrink_to_fit();
  nfa_.matches_.shrink_to_fit();
  nfa_.pattern_lens_.shrink_to_fit();
  return std::nullopt;
}

#undef ZK_TRY

BuildResult<NFA> Builder::build(std::span<const std::string_view> patterns) const {
  return Compiler(*this, patterns).compile();
}

BuildResult<NFA> Builder::build(const std::vector<std::string>& patterns) const {
  const std::vector<std::string_view> views(patterns.begin(), patterns.end());
  return build(std::span<const std::string_view>(views));
}

// The lists lie in state order (lay_out_match_lists): a match state's list
// ends where the next match state's begins, or at the end of `matches_`.
std::uint64_t NFA::match_len(StateID id) const {
  if (id >= states_.size()) fatal_internal_error("state ID outside the NFA");
  const std::uint32_t first = states_[id].matches;
  if (first == 0) return 0;
  const std::uint64_t end = id < special_.max_match_id ? states_[id + 1].matches : matches_.size();
  return end - first;
}

PatternID NFA::match_pattern(StateID id, std::uint64_t index) const {
  if (index >= match_len(id)) fatal_internal_error("match index outside the state's match list");
  return matches_[states_[id].matches + index].pid;
}

std::uint64_t NFA::memory_usage() const {
  return states_.size() * sizeof(State) + sparse_.size() * sizeof(Transition) +
         dense_.size() * sizeof(StateID) + matches_.size() * sizeof(MatchEntry) +
         shared_memory_usage();
}

void NFA::append_debug(std::string& out) const {
  out += "noncontiguous::NFA(\n";
  for (StateID id = 0; id < states_.size(); ++id) {
    if (id == kFailState) {
      out += "F ";
      dump::padded_id(out, id);
      out += ":\n";
      continue;
    }
    dump::marker(out, id == kDeadState, is_match(id), is_start(id));
    dump::padded_id(out, id);
    out += '(';
    dump::padded_id(out, states_[id].fail);
    out += "): ";
    dump::RunWriter runs(out, UINT64_MAX);
    for_each_transition(id, [&](std::uint8_t byte, StateID next) { runs.add(byte, next); });
    runs.finish();
    out += '\n';
    if (is_match(id)) {
      out += "         matches: ";
      bool first = true;
      for_each_match(id, [&](PatternID pid) {
        if (!first) out += ", ";
        first = false;
        out += std::to_string(pid);
      });
      out += '\n';
    }
  }
  dump::summary_head(out, match_kind_, prefilter_.has_value(), states_.size(),
                     pattern_lens_.size(), min_pattern_len_, max_pattern_len_);
  out += "memory usage: " + std::to_string(memory_usage()) + "\n)\n";
}

}  // namespace zk::literal::aho_corasick::noncontiguous
