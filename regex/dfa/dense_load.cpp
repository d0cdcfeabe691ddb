// Loading a dense DFA from its serialised form: the parse that reads every
// section in order and makes the DFA view its tables in place, and the
// validation that checks every ID a search will follow.
//
// The parse alone guarantees that every section lies inside the given bytes
// and that the tables are 4-aligned; only the validation makes the DFA safe
// to search (every transition and start entry a valid state, every match
// state's pattern slice inside the pattern list, every accelerator index
// inside the accelerator table). Nothing is copied but the class map, the
// start byte map, the special IDs, the quit set and the flags.
#include <utility>

#include "regex/dfa/dense.h"
#include "regex/dfa/deserialize.h"

namespace zk::regex::dfa::dense {

using util::PatternID;
using util::StateID;

namespace {

constexpr std::string_view kLabel = "vexmata-dfa-dense";

platform::Err<DeserializeError> generic(std::string_view msg) {
  return platform::make_err(DeserializeError::generic(msg));
}

}  // namespace

DeserializeResult<std::pair<DFA, std::size_t>> DFA::from_bytes_unchecked(std::span<const std::uint8_t> bytes) {
  const std::size_t padding = skip_initial_padding(bytes);
  const std::span<const std::uint8_t> data = bytes.subspan(padding);
  if (auto aligned = check_alignment(data); !aligned.ok()) return std::move(aligned).take_error();
  ByteReader reader(data);
  DFA dfa;

  auto flags = read_header(reader, kLabel);
  if (!flags.ok()) return std::move(flags).take_error();
  dfa.flags_ = flags.value();

  // Transition table.
  auto state_len_word = reader.u32("state length");
  if (!state_len_word.ok()) return std::move(state_len_word).take_error();
  auto state_len = to_usize(state_len_word.value(), "state length");
  if (!state_len.ok()) return std::move(state_len).take_error();
  auto stride2_word = reader.u32("stride2");
  if (!stride2_word.ok()) return std::move(stride2_word).take_error();
  auto classes = read_byte_classes(reader);
  if (!classes.ok()) return std::move(classes).take_error();
  const std::uint32_t stride2 = stride2_word.value();
  if (stride2 > 9) return generic("dense DFA has invalid stride2 (too big)");
  if (stride2 == 0) return generic("dense DFA has invalid stride2 (too small)");
  if (classes.value().alphabet_len() > (std::size_t{1} << stride2)) {
    return generic("alphabet size cannot be bigger than transition table stride");
  }
  auto entries = checked_mul(state_len.value(), std::size_t{1} << stride2, "dense table state byte length");
  if (!entries.ok()) return std::move(entries).take_error();
  auto table_bytes = checked_mul(entries.value(), 4, "dense table state byte length");
  if (!table_bytes.ok()) return std::move(table_bytes).take_error();
  auto table = reader.take(table_bytes.value(), "transition table");
  if (!table.ok()) return std::move(table).take_error();
  if (auto aligned = check_alignment(table.value()); !aligned.ok()) return std::move(aligned).take_error();
  dfa.classes_ = classes.value();
  dfa.stride2_ = stride2;
  dfa.table_ = WordTable<StateID>::borrow(table.value());

  // Start table.
  auto starts = read_start_table(reader, StartTableNames::dense());
  if (!starts.ok()) return std::move(starts).take_error();
  if (auto aligned = check_alignment(starts.value().ids); !aligned.ok()) return std::move(aligned).take_error();
  dfa.start_kind_ = starts.value().kind;
  dfa.start_map_ = starts.value().map;
  dfa.start_pattern_len_ = starts.value().pattern_len;
  dfa.universal_start_unanchored_ = starts.value().universal_unanchored;
  dfa.universal_start_anchored_ = starts.value().universal_anchored;
  dfa.starts_ = WordTable<StateID>::borrow(starts.value().ids);

  // Match states.
  auto match_len_word = reader.u32("match state length");
  if (!match_len_word.ok()) return std::move(match_len_word).take_error();
  auto match_len = to_usize(match_len_word.value(), "match state length");
  if (!match_len.ok()) return std::move(match_len).take_error();
  auto slice_bytes = checked_mul(match_len.value(), 8, "match state slices");
  if (!slice_bytes.ok()) return std::move(slice_bytes).take_error();
  auto slices = reader.take(slice_bytes.value(), "match state slices");
  if (!slices.ok()) return std::move(slices).take_error();
  if (auto aligned = check_alignment(slices.value()); !aligned.ok()) return std::move(aligned).take_error();
  auto pattern_len_word = reader.u32("pattern length");
  if (!pattern_len_word.ok()) return std::move(pattern_len_word).take_error();
  // Pattern IDs are checked against this count, so it must stay within the
  // identifier limit for every accepted ID to be a valid PatternID.
  if (pattern_len_word.value() > PatternID::kLimit) return generic("invalid number of patterns");
  auto pattern_ids_len_word = reader.u32("pattern ID length");
  if (!pattern_ids_len_word.ok()) return std::move(pattern_ids_len_word).take_error();
  auto pattern_ids_len = to_usize(pattern_ids_len_word.value(), "pattern ID length");
  if (!pattern_ids_len.ok()) return std::move(pattern_ids_len).take_error();
  auto pattern_id_bytes = checked_mul(pattern_ids_len.value(), 4, "match pattern IDs");
  if (!pattern_id_bytes.ok()) return std::move(pattern_id_bytes).take_error();
  auto pattern_ids = reader.take(pattern_id_bytes.value(), "match pattern IDs");
  if (!pattern_ids.ok()) return std::move(pattern_ids).take_error();
  dfa.slices_ = WordTable<std::uint32_t>::borrow(slices.value());
  dfa.pattern_len_ = pattern_len_word.value();
  dfa.pattern_ids_ = WordTable<PatternID>::borrow(pattern_ids.value());

  // Special IDs.
  auto special = read_special(reader);
  if (!special.ok()) return std::move(special).take_error();
  if (const std::optional<std::string_view> broken = special.value().validate_state_len(state_len.value(), stride2)) {
    return generic(*broken);
  }
  dfa.special_ = special.value();

  // Accelerators: the count, then the whole table including it.
  {
    ByteReader peek = reader;
    auto count_word = peek.u32("accelerators length");
    if (!count_word.ok()) return std::move(count_word).take_error();
    auto count = to_usize(count_word.value(), "accelerators length");
    if (!count.ok()) return std::move(count).take_error();
    auto entry_bytes = checked_mul(count.value(), 8, "accelerators");
    if (!entry_bytes.ok()) return std::move(entry_bytes).take_error();
    auto all_bytes = checked_add(entry_bytes.value(), 4, "accelerators");
    if (!all_bytes.ok()) return std::move(all_bytes).take_error();
    auto accels = reader.take(all_bytes.value(), "accelerators");
    if (!accels.ok()) return std::move(accels).take_error();
    if (auto aligned = check_alignment(accels.value()); !aligned.ok()) return std::move(aligned).take_error();
    dfa.accels_ = Accelerators::borrow(accels.value());
  }

  auto quitset = read_quitset(reader);
  if (!quitset.ok()) return std::move(quitset).take_error();
  dfa.quitset_ = quitset.value();
  return std::pair<DFA, std::size_t>(std::move(dfa), padding + reader.position());
}

DeserializeResult<std::pair<DFA, std::size_t>> DFA::from_bytes(std::span<const std::uint8_t> bytes) {
  auto parsed = from_bytes_unchecked(bytes);
  if (!parsed.ok()) return parsed;
  if (auto valid = parsed.value().first.validate(); !valid.ok()) return std::move(valid).take_error();
  return parsed;
}

platform::Result<void, DeserializeError> DFA::validate() const {
  // Accelerators: every entry holds at most three needles.
  for (std::size_t index = 0; index < accels_.len(); ++index) {
    if (accels_.needle_count(index) > 3) return generic("accelerator bytes cannot have length more than 3");
  }

  // Match states: one slice per ID of the match range, each inside the
  // pattern list and naming patterns of this DFA.
  const std::size_t match_states = slices_.size() / 2;
  const std::size_t expected_match_states =
      special_.matches()
          ? ((special_.max_match.as_usize() - special_.min_match.as_usize()) >> stride2_) + 1
          : 0;
  if (match_states != expected_match_states) return generic("match state length mismatch");
  for (std::size_t k = 0; k < match_states; ++k) {
    const std::size_t offset = slices_[2 * k];
    const std::size_t len = slices_[2 * k + 1];
    if (offset >= pattern_ids_.size()) return generic("invalid pattern ID start offset");
    if (len > pattern_ids_.size() - offset) return generic("invalid pattern ID length");
    for (std::size_t j = 0; j < len; ++j) {
      if (pattern_ids_[offset + j].as_usize() >= pattern_len_) return generic("invalid pattern ID");
    }
  }

  // Transitions: every special-range state has a kind, every match state
  // patterns, every transition a valid target.
  for (std::size_t index = 0; index < state_len(); ++index) {
    const StateID id = to_id(index);
    if (is_special_state(id) && !is_dead_state(id) && !is_quit_state(id) && !is_match_state(id) &&
        !is_start_state(id) && !is_accel_state(id)) {
      return generic("found dense state tagged as special but wasn't actually special");
    }
    if (is_match_state(id) && match_len(id) == 0) return generic("found match state with zero pattern IDs");
    for (const StateID next : row(id)) {
      if (!is_valid(next)) return generic("found invalid state ID in transition table");
    }
  }

  // Start table.
  if (universal_start_unanchored_ && !is_valid(*universal_start_unanchored_)) {
    return generic("found invalid universal unanchored starting state ID");
  }
  if (universal_start_anchored_ && !is_valid(*universal_start_anchored_)) {
    return generic("found invalid universal anchored starting state ID");
  }
  for (const StateID start : starts_.view()) {
    if (!is_valid(start)) return generic("found invalid starting state ID");
    if (is_match_state(start)) return generic("start states cannot be match states");
  }

  // Accelerated states: an entry each, of one to three needles.
  for (std::size_t index = 0; index < state_len(); ++index) {
    const StateID id = to_id(index);
    if (!is_accel_state(id)) continue;
    const std::size_t accel = (id.as_usize() - special_.min_accel.as_usize()) >> stride2_;
    if (accel >= accels_.len()) return generic("found DFA state with invalid accelerator index");
    const std::size_t needles = accels_.needle_count(accel);
    if (needles < 1 || needles > 3) return generic("accelerator needles has invalid length");
  }
  return {};
}

}  // namespace zk::regex::dfa::dense
