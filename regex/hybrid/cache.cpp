// The lazy DFA cache: its life cycle (init, clear, the give-up rule, reset),
// adding states under the memory account, and determinising transitions and
// start states on a miss.
#include "regex/hybrid/cache.h"

#include <limits>

#include "platform/fatal.h"
#include "regex/dfa/determinize.h"

namespace zk::regex::hybrid {
namespace {

using nfa::thompson::State;

// Entries of the transition table at which no further state can be made.
constexpr std::size_t kMaxTransitionLen = std::size_t{LazyStateID::kMax} + 1;

// The deepest the closure stack can get over `nfa`: the first push plus one
// for every alternative after the first of every split, each split being
// expanded at most once per closure.
std::size_t closure_stack_limit(const nfa::thompson::NFA& nfa) {
  // The count is a worst case taken over the whole NFA: a union with 3 alternates adds 2 and a
  // binary union adds 1, so an NFA with one of each gives 1 + 2 + 1 = 4.
  std::size_t pushes = 1;
  for (const State& state : nfa.states()) {
    if (const auto* split = state.get<State::Union>()) {
      // An empty union must be skipped, since size() - 1 on an unsigned zero would wrap to a huge
      // count.
      if (!split->alternates.empty()) pushes += split->alternates.size() - 1;
    } else if (state.kind() == nfa::thompson::StateKind::BinaryUnion) {
      pushes += 1;
    }
  }
  return pushes;
}

// The overflow test divides, so it cannot overflow itself, and b is checked first to avoid
// dividing by zero. In try_clear a saturated product is a threshold that a search can hardly
// reach, so the cache gives up rather than comparing against a small wrapped number.
std::size_t saturating_mul(std::size_t a, std::size_t b) {
  if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) return std::numeric_limits<std::size_t>::max();
  return a * b;
}

// The start table is a run of blocks of kStartKindCount entries: unanchored, anchored, then one
// block per pattern. Pattern 2 with kind k lands at 4 * kStartKindCount + k. The layout must agree
// with the length computed in Cache::init, which leaves out the pattern blocks unless
// starts_for_each_pattern is on.
std::size_t start_index(util::AnchoredMode mode, StartKind kind) {
  const std::size_t k = static_cast<std::size_t>(kind);
  switch (mode.kind()) {
    case util::AnchoredMode::Kind::No:
      return k;
    case util::AnchoredMode::Kind::Yes:
      return dfa::kStartKindCount + k;
    case util::AnchoredMode::Kind::Pattern:
      break;
  }
  return 2 * dfa::kStartKindCount + dfa::kStartKindCount * mode.pattern_id()->as_usize() + k;
}

bool is_sentinel(LazyStateID id) { return id.is_unknown() || id.is_dead() || id.is_quit(); }

}  // namespace

// Calls init rather than clear, so building the cache does not count as a clear under the give-up
// rule.
Cache::Cache(const DFA& dfa) : sets_(dfa.nfa().states_len()) {
  reserve_scratch(dfa);
  init(dfa);
}

void Cache::reserve_scratch(const DFA& dfa) {
  const nfa::thompson::NFA& nfa = dfa.nfa();
  // Vectors that the account counts by capacity get their exact largest
  // size once, so they never grow during a search.
  stack_ = std::vector<util::StateID>();
  // The stack was replaced just above, not merely emptied, because clear() keeps a vector's
  // capacity and a reset to a smaller NFA would then go on being charged for the larger one.
  stack_.reserve(closure_stack_limit(nfa));
  scratch_ = dfa::DeterminizedStateBuilder();
  // Room for the fixed head of a key, 4 bytes per pattern and 5 per NFA state: 2 patterns and 10
  // states reserve kKeyPatternsStart + 58 bytes.
  scratch_.reserve(dfa::kKeyPatternsStart + 4 * nfa.pattern_len() + 5 * nfa.states_len());
}

// The order matters. The saved state goes first, or clear would re-add a state of the previous
// DFA; the count is zeroed after clear, which increments it.
void Cache::reset(const DFA& dfa) {
  saved_ = SavedState();
  const std::size_t states = dfa.nfa().states_len();
  if (states > util::StateID::kLimit) {
    platform::fatal_internal_error("sparse set capacity cannot exceed " + std::to_string(util::StateID::kLimit));
  }
  sets_.resize(states);
  reserve_scratch(dfa);
  clear(dfa);
  clear_count_ = 0;
  progress_.reset();
}

// Uses fixed weights instead of sizeof, and must stay in step with fits: adding one state raises
// this sum by 4 * stride + 16 + 20 + the key's length.
std::size_t Cache::memory_usage() const {
  return 4 * transitions_.size() + 4 * starts_.size() + 16 * states_.size() + 20 * state_map_.size() +
         sets_.memory_usage() + 4 * stack_.capacity() + scratch_.capacity() + key_bytes_;
}

void Cache::fatal_no_progress(const char* message) { platform::fatal_internal_error(message); }

void Cache::search_start(std::size_t at) {
  // A search that ended without search_finish, for instance on an error, still has its bytes
  // counted towards the give-up rule here.
  if (progress_) bytes_searched_ += progress_->len();
  progress_ = CacheSearchProgress{at, at};
}

void Cache::search_finish(std::size_t at) {
  if (!progress_) fatal_no_progress("no in-progress search to finish");
  progress_->at = at;
  bytes_searched_ += progress_->len();
  progress_.reset();
}

// Expects empty tables, as left by the constructor or by clear. Every start entry begins as
// unknown, which makes DFA::start_state compute it on first use.
void Cache::init(const DFA& dfa) {
  std::size_t start_len = 2 * dfa::kStartKindCount;
  if (dfa.config().get_starts_for_each_pattern()) start_len += dfa::kStartKindCount * dfa.pattern_len();
  starts_.insert(starts_.end(), start_len, dfa.unknown_id());

  const DeterminizedState dead = DeterminizedState::dead();
  const LazyStateID expected[3] = {dfa.unknown_id(), dfa.dead_id(), dfa.quit_id()};
  const std::uint32_t tags[3] = {LazyStateID::kMaskUnknown, LazyStateID::kMaskDead, LazyStateID::kMaskQuit};
  for (int i = 0; i < 3; ++i) {
    // The DFA hands out the sentinel IDs without looking at a cache, so they must take the first
    // rows in exactly this order. All three are added under the dead state's key and without a fit
    // test.
    platform::Result<LazyStateID, CacheError> id = add_state(dfa, dead, LazyStateID::from_raw(tags[i]), false);
    if (!id.ok() || id.value() != expected[i]) platform::fatal_internal_error("sentinel state has an unexpected ID");
  }
  const std::size_t stride = dfa.stride();
  for (const LazyStateID sentinel : expected) {
    const std::size_t row = sentinel.as_usize_untagged();
    // Each sentinel's row leads back to itself, so a search that steps on from dead or quit stays
    // there.
    for (std::size_t i = 0; i < stride; ++i) transitions_[row + i] = sentinel;
  }
  // The sentinels share one key, and emplace in add_state kept the first ID, unknown. Pointing the
  // key at dead makes a determinised state with no way on resolve to dead; left at unknown, its
  // transition would look uncomputed and be worked out again each time.
  state_map_.insert_or_assign(states_[0].bytes_view(), dfa.dead_id());
}

bool Cache::fits(const DFA& dfa, std::size_t key_len) const {
  // The 36 is 16 for the state plus 20 for its map entry. With a stride of 64 and a 30-byte key
  // the cost is 256 + 36 + 30 = 322, and a state that fills the capacity exactly still fits.
  const std::size_t cost = 4 * dfa.stride() + 36 + key_len;
  return memory_usage() + cost <= dfa.cache_capacity();
}

bool Cache::try_clear(const DFA& dfa) {
  const std::optional<std::size_t> minimum_clears = dfa.config().get_minimum_cache_clear_count();
  // Without a minimum clear count the cache is cleared whenever asked. With a minimum of 3 and 10
  // bytes per state, a full cache of 500 states that has been cleared 3 times must have searched
  // at least 5000 bytes since the last clear, or it gives up. If no bytes per state are set,
  // reaching the count is enough to give up.
  if (minimum_clears && clear_count_ >= *minimum_clears) {
    const std::optional<std::size_t> per_state = dfa.config().get_minimum_bytes_per_state();
    if (!per_state) return false;
    if (search_total_len() < saturating_mul(*per_state, states_.size())) return false;
  }
  clear(dfa);
  return true;
}

void Cache::clear(const DFA& dfa) {
  // The map's keys are views into the states' keys: empty it first.
  state_map_.clear();
  transitions_.clear();
  starts_.clear();
  states_.clear();
  key_bytes_ = 0;
  ++clear_count_;
  bytes_searched_ = 0;
  // Moves the start of the running search to its present position, so bytes from before the clear
  // do not count again: start 0 and at 700 become 700 and 700, a length of 0.
  if (progress_) progress_->start = progress_->at;
  // Must come before the saved state is re-added, because the sentinels need the first rows.
  init(dfa);
  if (saved_.kind == SavedState::Kind::ToSave) {
    if (is_sentinel(saved_.id)) platform::fatal_internal_error("cannot save sentinel state");
    // Only the start tag is carried over; add_state derives the match tag from the key again.
    const LazyStateID tags = saved_.id.is_start() ? LazyStateID().to_start() : LazyStateID();
    // Re-added without a fit test: the search must stand somewhere.
    platform::Result<LazyStateID, CacheError> id = add_state(dfa, saved_.key, tags, false);
    if (!id.ok()) platform::fatal_internal_error("adding one state after cache clear must work");
    // Tells compute_next_state that the ID now names a row of the new table.
    saved_.kind = SavedState::Kind::Saved;
    saved_.id = id.value();
    saved_.key = DeterminizedState::dead();
  }
}

// An ID is the offset of the state's row, not a running number: with a stride of 64 and 5 states
// present, the next ID is 320. It is untagged, and add_state puts the tags on.
platform::Result<LazyStateID, CacheError> Cache::next_state_id(const DFA& dfa) {
  if (transitions_.size() >= kMaxTransitionLen) {
    if (!try_clear(dfa)) return platform::make_err(CacheError{});
    if (transitions_.size() >= kMaxTransitionLen) {
      platform::fatal_internal_error("no room for a state in the transition table after a clear");
    }
  }
  return LazyStateID::from_raw(static_cast<std::uint32_t>(transitions_.size()));
}

platform::Result<LazyStateID, CacheError> Cache::add_state(const DFA& dfa, DeterminizedState key, LazyStateID tags,
                                                          bool check_fit) {
  if (check_fit && !fits(dfa, key.len())) {
    if (!try_clear(dfa)) return platform::make_err(CacheError{});
    // After a clear the state is added whatever the account says, so the
    // search progresses by at least one byte per clear.
  }
  // Taken after the possible clear above, since a clear shrinks the table and so changes the next
  // row.
  platform::Result<LazyStateID, CacheError> next = next_state_id(dfa);
  if (!next.ok()) return next;
  LazyStateID id = LazyStateID::from_raw(next.value().as_u32() | tags.as_u32());
  if (key.is_match()) id = id.to_match();
  const std::size_t row = id.as_usize_untagged();
  // A new row is all unknown, so each transition is determinised only when a search first needs
  // it.
  transitions_.insert(transitions_.end(), dfa.stride(), dfa.unknown_id());
  if (!dfa.quitset().is_empty() && !is_sentinel(id)) {
    const util::ByteClasses& classes = dfa.byte_classes();
    for (unsigned b = 0; b < 256; ++b) {
      if (dfa.quitset().contains(static_cast<std::uint8_t>(b))) {
        // Filled in ahead, so a quit byte reaches the quit state without determinisation. The
        // whole class gets the entry, so this relies on the byte classes keeping quit bytes apart
        // from other bytes.
        transitions_[row + classes.get(static_cast<std::uint8_t>(b))] = dfa.quit_id();
      }
    }
  }
  // The length must be read before the key is moved away on the next line.
  key_bytes_ += key.len();
  states_.push_back(std::move(key));
  // The view is taken from the stored key, not from the parameter. It must stay good when states_
  // grows, so moving a DeterminizedState has to leave its bytes where they are.
  state_map_.emplace(states_.back().bytes_view(), id);
  return id;
}

platform::Result<LazyStateID, CacheError> Cache::add_builder_state(const DFA& dfa, LazyStateID tags) {
  // Looking up first means that a known state never causes a clear. It comes back with the tags it
  // was first given; `tags` applies to a new state only.
  auto found = state_map_.find(scratch_.bytes_view());
  if (found != state_map_.end()) {
    scratch_.clear();
    return found->second;
  }
  DeterminizedState key = scratch_.to_state();
  scratch_.clear();
  return add_state(dfa, std::move(key), tags, true);
}

bool Cache::is_valid(const DFA& dfa, LazyStateID id) const {
  const std::size_t untagged = id.as_usize_untagged();
  // The stride is a power of two, so the mask tests for the start of a row: with a stride of 8,
  // offset 24 passes and 26 does not.
  return untagged < transitions_.size() && (untagged & (dfa.stride() - 1)) == 0;
}

void Cache::set_transition(const DFA& dfa, LazyStateID from, std::size_t unit_class, LazyStateID to) {
  if (!is_valid(dfa, from)) platform::fatal_internal_error("invalid 'from' state in lazy DFA transition");
  if (!is_valid(dfa, to)) platform::fatal_internal_error("invalid 'to' state in lazy DFA transition");
  transitions_[from.as_usize_untagged() + unit_class] = to;
}

platform::Result<LazyStateID, CacheError> Cache::compute_next_state(const DFA& dfa, LazyStateID current,
                                                                   util::InputUnit unit) {
  if (!is_valid(dfa, current)) platform::fatal_internal_error("invalid current state in lazy DFA transition");
  // A handle of the current key: a clear below releases the state vector.
  const DeterminizedState current_key = states_[current.as_usize_untagged() >> dfa.stride2()];
  dfa::next_state_key(dfa.nfa(), dfa.config().get_match_kind(), sets_, stack_, current_key, unit, scratch_);

  // Foresees whether add_builder_state may clear, by fit or by a full table, because clear itself
  // needs the saved state. The guess may be too careful: if the key turns out to be cached, no
  // clear happens and `current` stays good.
  const bool save = !fits(dfa, scratch_.bytes().size()) || transitions_.size() >= kMaxTransitionLen - 1;
  if (save) {
    saved_.kind = SavedState::Kind::ToSave;
    saved_.id = current;
    saved_.key = current_key;
  }
  platform::Result<LazyStateID, CacheError> next = add_builder_state(dfa, LazyStateID());
  LazyStateID from = current;
  if (save) {
    const SavedState saved = saved_;
    // Emptied before any return, so that a later clear cannot re-add a state which that search no
    // longer stands on.
    saved_ = SavedState();
    if (!next.ok()) return next;
    switch (saved.kind) {
      case SavedState::Kind::ToSave:
        break;
      case SavedState::Kind::Saved:
        // The cache was cleared, so the old ID is stale and the transition must be written to the
        // re-added state's row.
        from = saved.id;
        break;
      case SavedState::Kind::None:
        platform::fatal_internal_error("state saver does not have saved state ID");
    }
  }
  if (!next.ok()) return next;
  set_transition(dfa, from, dfa.byte_classes().get_by_unit(unit), next.value());
  return next;
}

platform::Result<LazyStateID, StartStateError> Cache::compute_start_state(const DFA& dfa, util::AnchoredMode mode,
                                                                         StartKind kind) {
  const nfa::thompson::NFA& nfa = dfa.nfa();
  util::StateID nfa_start;
  switch (mode.kind()) {
    case util::AnchoredMode::Kind::No:
      nfa_start = nfa.unanchored_start();
      break;
    case util::AnchoredMode::Kind::Yes:
      nfa_start = nfa.anchored_start();
      break;
    case util::AnchoredMode::Kind::Pattern: {
      if (!dfa.config().get_starts_for_each_pattern()) {
        return platform::make_err(StartStateError::unsupported_anchored(mode));
      }
      const util::PatternID pid = *mode.pattern_id();
      // A pattern that does not exist cannot match, so the search starts dead instead of failing.
      if (pid.as_usize() >= dfa.pattern_len()) return dfa.dead_id();
      nfa_start = nfa.pattern_start(pid);
      break;
    }
  }
  dfa::start_state_key(nfa, nfa_start, kind, sets_, stack_, scratch_);
  const LazyStateID tags = dfa.config().get_specialize_start_states() ? LazyStateID().to_start() : LazyStateID();
  // No state is saved here: the search has not started walking, so a clear has nothing to keep.
  platform::Result<LazyStateID, CacheError> id = add_builder_state(dfa, tags);
  if (!id.ok()) return platform::make_err(StartStateError::cache());
  const std::size_t index = start_index(mode, kind);
  if (index >= starts_.size()) {
    platform::fatal_internal_error(
        "attempted to search for a specific pattern without enabling starts_for_each_pattern");
  }
  if (!is_valid(dfa, id.value())) platform::fatal_internal_error("invalid start state ID");
  // Written only after the state is added, because a clear on the way resets the whole start table
  // to unknown.
  starts_[index] = id.value();
  return id.value();
}

platform::Result<LazyStateID, StartStateError> DFA::start_state(Cache& cache, util::AnchoredMode mode,
                                                                StartKind kind) const {
  // These checks come before the table is read, since the index of a pattern start lies past the
  // end of the table when the option is off or the pattern does not exist.
  if (const std::optional<util::PatternID> pid = mode.pattern_id()) {
    if (!config_.get_starts_for_each_pattern()) {
      return platform::make_err(StartStateError::unsupported_anchored(mode));
    }
    if (pid->as_usize() >= pattern_len()) return dead_id();
  }
  const LazyStateID id = cache.starts_[start_index(mode, kind)];
  if (!id.is_unknown()) return id;
  return cache.compute_start_state(*this, mode, kind);
}

}  // namespace zk::regex::hybrid
