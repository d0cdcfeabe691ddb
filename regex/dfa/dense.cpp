// The dense DFA's tables: start selection, match and accelerator lookups,
// memory accounting, and the checked mutations the builder uses.
#include "regex/dfa/dense.h"

#include <algorithm>

#include "platform/fatal.h"
#include "regex/dfa/start_select.h"

namespace zk::regex::dfa {

using util::AnchoredMode;
using util::MatchError;
using util::PatternID;
using util::SearchInput;
using util::StateID;

namespace {

// Entries per start group, one per `StartKind`. The entry for a kind is at group × 6 + kind, so
// this must change together with that enum.
constexpr std::size_t kStartStride = 6;

void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace

Flags Flags::from_nfa(const nfa::thompson::NFA& nfa) {
  return Flags{nfa.has_empty(), nfa.is_utf8(), nfa.is_always_start_anchored()};
}

void Flags::append_debug(std::string& out) const {
  out += "Flags { has_empty: ";
  append_bool(out, has_empty);
  out += ", is_utf8: ";
  append_bool(out, is_utf8);
  out += ", is_always_start_anchored: ";
  append_bool(out, is_always_start_anchored);
  out += " }";
}

std::string_view start_support_name(StartSupport support) {
  switch (support) {
    case StartSupport::Both: return "Both";
    case StartSupport::Unanchored: return "Unanchored";
    case StartSupport::Anchored: return "Anchored";
  }
  // Reached only by a value outside the three enumerators.
  return "Both";
}

namespace dense {

// Merges option by option: a slot set in `other` wins, an unset one keeps this configuration's
// value. A new option needs its own `take` line, or `Builder::configure` would silently drop it.
Config Config::overwrite(const Config& other) const {
  Config out = *this;
  const auto take = [](auto& slot, const auto& theirs) {
    if (theirs) slot = theirs;
  };
  take(out.accelerate_, other.accelerate_);
  take(out.minimize_, other.minimize_);
  take(out.match_kind_, other.match_kind_);
  take(out.starts_, other.starts_);
  take(out.starts_for_each_pattern_, other.starts_for_each_pattern_);
  take(out.byte_classes_, other.byte_classes_);
  take(out.unicode_word_boundary_, other.unicode_word_boundary_);
  take(out.quitset_, other.quitset_);
  take(out.specialize_start_states_, other.specialize_start_states_);
  take(out.pre_, other.pre_);
  take(out.dfa_size_limit_, other.dfa_size_limit_);
  take(out.determinize_size_limit_, other.determinize_size_limit_);
  return out;
}

void BuildError::append_debug(std::string& out) const {
  out += "BuildError { kind: ";
  switch (kind_) {
    case Kind::NFA: out += "NFA"; break;
    case Kind::Unsupported:
      out += "Unsupported(\"";
      out += message_;
      out += "\")";
      break;
    case Kind::TooManyStates: out += "TooManyStates"; break;
    case Kind::TooManyStartStates: out += "TooManyStartStates"; break;
    case Kind::TooManyMatchPatternIDs: out += "TooManyMatchPatternIDs"; break;
    case Kind::DFAExceededSizeLimit:
      out += "DFAExceededSizeLimit { limit: " + std::to_string(limit_) + " }";
      break;
    case Kind::DeterminizeExceededSizeLimit:
      out += "DeterminizeExceededSizeLimit { limit: " + std::to_string(limit_) + " }";
      break;
  }
  out += " }";
}

std::string BuildError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

DFA::StartResult DFA::start_state_forward_at(const SearchInput& input, std::size_t at) const {
  return select_start_forward(*this, input, at);
}

DFA::StartResult DFA::start_state_forward(const SearchInput& input) const {
  return select_start_forward(*this, input, input.start());
}

DFA::StartResult DFA::start_state_reverse(const SearchInput& input) const { return select_start_reverse(*this, input); }

// Match states are contiguous from `min_match`, so the distance in rows selects the pair of slice
// words: with stride 8 and `min_match` 16, ID 32 gives k = 2 and its offset is word 4. Neither
// `id` nor `index` is checked; callers keep `index` below `match_len(id)`.
PatternID DFA::match_pattern(StateID id, std::size_t index) const {
  // With one pattern the answer can only be pattern 0, so the slices are not read.
  if (pattern_len_ == 1) return PatternID::zero();
  const std::size_t k = (id.as_usize() - special_.min_match.as_usize()) >> stride2_;
  return pattern_ids_[slices_[2 * k] + index];
}

std::size_t DFA::match_len(StateID id) const {
  // Checked first because an ID below `min_match` would wrap the unsigned subtraction and index
  // far outside the slices.
  if (!is_match_state(id)) platform::fatal_internal_error("asked for the patterns of a state that is not a match state");
  const std::size_t k = (id.as_usize() - special_.min_match.as_usize()) >> stride2_;
  return slices_[2 * k + 1];
}

std::span<const std::uint8_t> DFA::accelerator(StateID id) const {
  if (!is_accel_state(id)) return {};
  // Entry k belongs to the k-th state of the accelerated range, so the table must hold its entries
  // in the same order as the state IDs.
  return accels_.needles((id.as_usize() - special_.min_accel.as_usize()) >> stride2_);
}

std::size_t DFA::memory_usage() const {
  // Counts elements in use, not spare capacity. The determiniser compares this figure with the DFA
  // size limit after each new state.
  return 4 * (table_.size() + starts_.size() + slices_.size() + pattern_ids_.size()) + accels_.memory_usage();
}

DFA DFA::initial(const nfa::thompson::NFA& nfa, util::ByteClasses classes, StartSupport starts,
                 bool starts_for_each_pattern, std::optional<meta::prefilter::Prefilter> pre,
                 util::ByteSet quitset) {
  DFA dfa;
  dfa.classes_ = classes;
  dfa.stride2_ = classes.stride2();
  // Row 0 is dead and row 1 is quit, whose ID is therefore `stride`. Zero is the dead state's ID,
  // so a transition that is never written leads to dead. `stride2_` must be set before this, since
  // `stride()` derives from it.
  dfa.table_.assign(2 * dfa.stride(), StateID::zero());
  dfa.start_kind_ = starts;
  dfa.start_map_ = StartByteMap(nfa.look_matcher());
  // The unanchored and anchored groups both get room whichever `starts` asks for, which keeps
  // group numbers fixed. With three per-pattern groups the table has 12 + 18 = 30 entries.
  std::size_t start_len = 2 * kStartStride;
  if (starts_for_each_pattern) {
    if (nfa.pattern_len() > PatternID::kLimit) platform::fatal_internal_error("too many patterns for start states");
    dfa.start_pattern_len_ = nfa.pattern_len();
    start_len += kStartStride * nfa.pattern_len();
  }
  dfa.starts_.assign(start_len, StateID::zero());
  dfa.pattern_len_ = nfa.pattern_len();
  dfa.pre_ = std::move(pre);
  dfa.quitset_ = quitset;
  dfa.flags_ = Flags::from_nfa(nfa);
  return dfa;
}

// Writes one cell for the whole byte class of `unit`, so bytes of the same class share the
// transition. Both states must already have rows: a new target is added with `add_empty_state`
// before it is linked.
void DFA::set_transition(StateID from, util::InputUnit unit, StateID to) {
  if (!is_valid(from)) platform::fatal_internal_error("invalid 'from' state");
  if (!is_valid(to)) platform::fatal_internal_error("invalid 'to' state");
  table_.set(from.as_usize() + classes_.get_by_unit(unit), to);
}

void DFA::set_start_state(AnchoredMode mode, StartKind kind, StateID id) {
  if (!is_valid(id)) platform::fatal_internal_error("invalid start state");
  const std::size_t k = static_cast<std::size_t>(kind);
  std::size_t index = k;
  switch (mode.kind()) {
    case AnchoredMode::Kind::No: break;
    case AnchoredMode::Kind::Yes: index = kStartStride + k; break;
    case AnchoredMode::Kind::Pattern: {
      if (!start_pattern_len_) platform::fatal_internal_error("start states for each pattern enabled");
      const PatternID pid = *mode.pattern_id();
      if (pid.as_usize() >= *start_pattern_len_) platform::fatal_internal_error("invalid pattern ID " + pid.debug());
      // Pattern groups follow the two general ones: pattern 2 with kind 3 lands at 6 × 4 + 3 = 27.
      index = kStartStride * (pid.as_usize() + 2) + k;
      break;
    }
  }
  starts_.set(index, id);
}

// The old table length is the new state's premultiplied ID: with stride 8, the third state gets
// 16. The ID limit is not tested here; the determiniser tests it before calling.
StateID DFA::add_empty_state() {
  const StateID id = StateID::new_unchecked(table_.size());
  table_.resize(table_.size() + stride(), StateID::zero());
  return id;
}

// Moves only the row contents. Transitions and start entries that name either state still hold the
// old IDs until `remap` rewrites them, and the special ranges and pattern slices are left alone
// too. Columns past the alphabet are padding and need no exchange.
void DFA::swap_states(StateID id1, StateID id2) {
  if (!is_valid(id1)) platform::fatal_internal_error("invalid 'id1' state: " + id1.debug());
  if (!is_valid(id2)) platform::fatal_internal_error("invalid 'id2' state: " + id2.debug());
  const std::span<StateID> table = table_.values_mut();
  for (std::size_t c = 0; c < alphabet_len(); ++c) {
    std::swap(table[id1.as_usize() + c], table[id2.as_usize() + c]);
  }
}

// Run this once per renumbering: a second pass would put IDs that are already new through the map
// again. The special ranges, pattern slices and accelerators are not touched.
void DFA::remap(const util::StateRemap& remap) {
  for (std::size_t index = 0; index < state_len(); ++index) remap_state(to_id(index), remap);
  for (StateID& start : starts_.values_mut()) start = remap(start);
}

// Transitions and start entries naming a dropped state are not rewritten, so they must be remapped
// beforehand.
void DFA::truncate_states(std::size_t len) { table_.resize(len << stride2_); }

// Stores an (offset, length) pair per match state: lists [0, 2] and [1] give slices 0, 2, 2, 1 and
// pattern IDs 0, 2, 1. The state IDs themselves are not stored, so the map's ascending order must
// match a contiguous range from `min_match`. On error, the entries written so far remain.
platform::Result<void, BuildError> DFA::set_pattern_map(const PatternMap& map) {
  slices_.clear();
  pattern_ids_.clear();
  for (const auto& [id, pids] : map) {
    if (pattern_ids_.size() > PatternID::kMax) return platform::make_err(BuildError::too_many_match_pattern_ids());
    slices_.push_back(static_cast<std::uint32_t>(pattern_ids_.size()));
    slices_.push_back(static_cast<std::uint32_t>(pids.size()));
    pattern_ids_.append(pids.begin(), pids.end());
  }
  return {};
}

// Inverse of `set_pattern_map`, recovering each ID from its position after `min_match`. The
// special ranges and the slices must therefore describe the same numbering when this is called.
// The lists are copied, so the map stays usable after the slices are rebuilt.
PatternMap DFA::pattern_map() const {
  PatternMap map;
  for (std::size_t k = 0; 2 * k < slices_.size(); ++k) {
    const StateID id = StateID::new_unchecked(special_.min_match.as_usize() + (k << stride2_));
    if (!is_match_state(id)) platform::fatal_internal_error("a pattern slice belongs to a state that is not a match state");
    const std::uint32_t offset = slices_[2 * k];
    const std::uint32_t len = slices_[2 * k + 1];
    map[id] = pattern_ids_.subspan(offset, len).to_vector();
  }
  return map;
}

void DFA::check_special() const {
  // Both validations yield a value on failure, so a true condition here means inconsistent ranges.
  if (special_.validate()) platform::fatal_internal_error("special state ranges should validate");
  if (special_.validate_state_len(state_len(), stride2_)) {
    platform::fatal_internal_error("special state ranges should be consistent with state length");
  }
}

// Must come after the last renumbering, because the universal starts are copies of start entries
// that `remap` does not update.
void DFA::finish() {
  const auto universal = [&](std::size_t group) -> std::optional<StateID> {
    const StateID first = starts_[group * kStartStride];
    for (std::size_t k = 1; k < kStartStride; ++k) {
      if (starts_[group * kStartStride + k] != first) return std::nullopt;
    }
    return first;
  };
  // A group that was not built still holds six zeros and would pass as universal with the dead
  // state, so only requested groups are examined.
  if (start_kind_ != StartSupport::Anchored) universal_start_unanchored_ = universal(0);
  if (start_kind_ != StartSupport::Unanchored) universal_start_anchored_ = universal(1);
  table_.shrink_to_fit();
  starts_.shrink_to_fit();
  slices_.shrink_to_fit();
  pattern_ids_.shrink_to_fit();
  accels_.shrink_to_fit();
}

}  // namespace dense
}  // namespace zk::regex::dfa
