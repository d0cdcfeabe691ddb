// The sparse DFA's loader, its validation of every state record, and its
// queries.
//
// Parsing reads the fixed parts in order (header, transitions, start table,
// special IDs, quit set) through the shared bounds-checked reader; validation
// then walks the state area record by record from offset 0, checking each
// against the special ranges, recording its offset, and finally checks that
// every transition and start entry names a recorded state. Each record is
// decoded with explicit length checks before any field is read.
#include "regex/dfa/sparse.h"

#include <cstring>
#include <string>
#include <vector>

#include "regex/dfa/start_select.h"

namespace zk::regex::dfa::sparse {

using util::PatternID;
using util::SearchInput;
using util::StateID;

namespace {

// The top bit of a record's header marks a match state and the low 15 bits count its transitions,
// so 0x8003 is a match state with three of them.
constexpr std::uint16_t kMatchBit = 0x8000;
// One range for each of the 256 byte values, plus the end-of-input transition, which each record
// keeps last.
constexpr std::size_t kMaxTransitions = 257;

// The Generic message this form leaves open: needles in a state outside the
// accelerated range.
constexpr std::string_view kUnexpectedAccelerator = "got accelerators in state, but not in accelerator ID range";

DeserializeError generic(std::string_view message) { return DeserializeError::generic(message); }

// One bit per byte of the state area: set at the offsets where a state
// record starts.
class OffsetSet {
 public:
  // Rounds up to whole words: 65 bytes of area need two words, and an empty area needs none.
  explicit OffsetSet(std::size_t len) : words_((len + 63) / 64, 0) {}
  // Does no bounds check; the caller must pass an offset below the length given to the
  // constructor, as the walk in validate does.
  void insert(std::size_t offset) { words_[offset / 64] |= std::uint64_t{1} << (offset % 64); }
  // Accepts offsets of any size, since start table entries reach it without an earlier range
  // check; one past the last word is simply not a record.
  bool contains(std::size_t offset) const {
    return offset / 64 < words_.size() && ((words_[offset / 64] >> (offset % 64)) & 1) != 0;
  }

 private:
  std::vector<std::uint64_t> words_;
};

// The 16-bit record header at `at`.
std::uint16_t load_u16(const std::uint8_t* at) {
  std::uint16_t half;
  // Copied rather than read through a cast pointer, because records can have odd lengths and a
  // header may therefore sit at any alignment.
  std::memcpy(&half, at, sizeof half);
  return half;
}

// Checks the record at `offset` of `area`, in the order the format fixes;
// its length in bytes.
DeserializeResult<std::size_t> check_record(const DFA& dfa, std::span<const std::uint8_t> area, std::size_t offset) {
  const Special& special = dfa.special();
  // A state's ID is the byte offset of its record. The unchecked form is enough here because
  // validate starts at 0 and checks each later offset before passing it on.
  const StateID id = StateID::new_unchecked(offset);
  // The search loops take a special state that is none of the other kinds for a quit state, so an
  // ID in the special range that belongs to no kind must be refused here.
  if (special.is_special_state(id) && !special.is_dead_state(id) && !special.is_quit_state(id) &&
      !special.is_match_state(id) && !special.is_start_state(id) && !special.is_accel_state(id)) {
    return platform::make_err(generic("found sparse state tagged as special but wasn't actually special"));
  }
  // Cannot wrap, because validate calls this only with an offset inside the area. From here on,
  // remaining shrinks with each field, and each length test precedes the reads it covers.
  std::size_t remaining = area.size() - offset;
  const std::uint8_t* at = area.data() + offset;
  if (remaining < 2) return platform::make_err(DeserializeError::buffer_too_small("state transition length"));
  const std::uint16_t header = load_u16(at);
  const bool is_match = (header & kMatchBit) != 0;
  const std::size_t t = header & ~kMatchBit;
  // Zero is refused because even a state without byte ranges needs its end-of-input transition.
  if (t == 0 || t > kMaxTransitions) return platform::make_err(generic("invalid transition length"));
  const bool in_match_range = special.is_match_state(id);
  // The header bit and the ID range must agree in both directions: the search loops decide by the
  // range, while accel_offset decides by the bit whether a pattern list precedes the needles.
  if (is_match && !in_match_range) return platform::make_err(generic("state marked as match but not in match ID range"));
  if (!is_match && in_match_range) {
    return platform::make_err(generic("state in match ID range but not marked as match state"));
  }
  at += 2;
  remaining -= 2;

  if (remaining < 2 * t) return platform::make_err(DeserializeError::buffer_too_small("sparse byte pairs"));
  for (std::size_t i = 0; i < t; ++i) {
    if (at[2 * i] > at[2 * i + 1]) return platform::make_err(generic("invalid input range"));
  }
  at += 2 * t;
  remaining -= 2 * t;

  if (remaining < 4 * t) return platform::make_err(DeserializeError::buffer_too_small("sparse trans state IDs"));
  // Overwritten on each turn of the loop, so it ends up holding the last transition, the
  // end-of-input one.
  StateID eoi_next;
  for (std::size_t i = 0; i < t; ++i) {
    const std::uint32_t next = load_u32(at + 4 * i);
    auto checked = StateID::new_(next);
    if (!checked.ok()) {
      return platform::make_err(DeserializeError::state_id(checked.error(), "sparse state ID in try_state"));
    }
    // Only the bound can be tested at this point. A transition may lead to a later record, so
    // whether a record starts at that offset is settled after the whole area has been walked.
    if (next >= area.size()) return platform::make_err(DeserializeError::buffer_too_small("invalid sparse state ID"));
    eoi_next = checked.value();
  }
  at += 4 * t;
  remaining -= 4 * t;

  std::size_t patterns = 0;
  if (is_match) {
    if (remaining < 4) return platform::make_err(DeserializeError::buffer_too_small("pattern ID length"));
    patterns = load_u32(at);
    at += 4;
    remaining -= 4;
    if (patterns == 0) return platform::make_err(generic("state marked as a match, but pattern length is zero"));
    // Divides instead of multiplying the count by four, so a huge count cannot overflow the test.
    // With 10 bytes left, at most two patterns pass.
    if (remaining / 4 < patterns) return platform::make_err(DeserializeError::buffer_too_small("sparse pattern IDs"));
    for (std::size_t i = 0; i < patterns; ++i) {
      auto checked = PatternID::new_(load_u32(at + 4 * i));
      if (!checked.ok()) {
        return platform::make_err(DeserializeError::pattern_id(checked.error(), "sparse pattern ID in try_state"));
      }
    }
    at += 4 * patterns;
    remaining -= 4 * patterns;
  }
  // Both rules below follow from the two above; they stay as the last word
  // on what a match record must carry.
  if (in_match_range && patterns == 0) {
    return platform::make_err(generic("state marked special as a match, but has no pattern IDs"));
  }
  if (is_match != in_match_range) return platform::make_err(generic("whether state is a match or not is inconsistent"));

  // The needle count byte is present in each record, even when it is zero.
  if (remaining < 1) return platform::make_err(generic("no accelerator length"));
  const std::size_t needles = at[0];
  at += 1;
  remaining -= 1;
  if (needles > 3) return platform::make_err(generic("sparse invalid accelerator length"));
  const bool in_accel_range = special.is_accel_state(id);
  if (needles == 0 && in_accel_range) {
    return platform::make_err(generic("got no accelerators in state, but in accelerator ID range"));
  }
  if (needles > 0 && !in_accel_range) return platform::make_err(generic(kUnexpectedAccelerator));
  if (remaining < needles) {
    return platform::make_err(DeserializeError::buffer_too_small("sparse corrupt accelerator length"));
  }
  remaining -= needles;
  // After the end-of-input step the search loops test only for a match, or for a quit state after
  // a real byte. A quit state reached here would be reported as an ordinary result instead of an
  // error.
  if (special.is_quit_state(eoi_next)) {
    return platform::make_err(generic("state with EOI transition to quit state is illegal"));
  }
  // The bytes used up. A match state with three transitions, two patterns and one needle takes 2 +
  // 6 + 12 + 4 + 8 + 1 + 1 = 34.
  return area.size() - offset - remaining;
}

// Walks the state area and checks the transitions and the start table
// against the recorded offsets.
DeserializeResult<void> validate(const DFA& dfa) {
  const std::span<const std::uint8_t> area = dfa.state_bytes();
  OffsetSet offsets(area.size());
  std::vector<std::uint32_t> records;
  std::size_t offset = 0;
  while (offset < area.size()) {
    auto record = check_record(dfa, area, offset);
    if (!record.ok()) return std::move(record).take_error();
    offsets.insert(offset);
    records.push_back(static_cast<std::uint32_t>(offset));
    // An accepted record is at least 9 bytes long (header, one range, one ID, needle count), so
    // the walk always moves forward and ends.
    auto next = checked_add(offset, record.value(), "next state ID offset");
    if (!next.ok()) return std::move(next).take_error();
    auto checked = StateID::new_(next.value());
    if (!checked.ok()) return platform::make_err(DeserializeError::state_id(checked.error(), "next state ID offset"));
    offset = next.value();
  }
  // Second pass, possible only now that all record offsets are known. It reads without length
  // tests because check_record has already measured these same records.
  for (const std::uint32_t start : records) {
    const std::uint8_t* state = area.data() + start;
    const std::size_t t = load_u16(state) & ~kMatchBit;
    const std::uint8_t* ids = state + 2 + 2 * t;
    for (std::size_t i = 0; i < t; ++i) {
      if (!offsets.contains(load_u32(ids + 4 * i))) {
        return platform::make_err(generic("found transition that points to a non-existent state"));
      }
    }
  }
  if (records.size() != dfa.state_len()) return platform::make_err(generic("mismatching sparse state length"));
  for (std::size_t i = 0; i < dfa.start_table_len(); ++i) {
    // Membership is tested first, so the match test sees only real states. A start state may not
    // be a match state because the loops look for matches only after taking a transition and would
    // miss it.
    const StateID id = dfa.start_entry_at(i);
    if (!offsets.contains(id.as_usize())) return platform::make_err(generic("found invalid starting state ID"));
    if (dfa.is_match_state(id)) return platform::make_err(generic("start states cannot be match states"));
  }
  return {};
}

}  // namespace

// Reads the parts in their fixed order and checks them one by one, but does not look inside the
// state records. Any failure returns at once, without a DFA.
LoadResult DFA::from_bytes_unchecked(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  DFA dfa;
  auto flags = read_header(reader, kLabel);
  if (!flags.ok()) return std::move(flags).take_error();
  dfa.flags_ = flags.value();

  auto state_len = reader.u32("state length");
  if (!state_len.ok()) return std::move(state_len).take_error();
  auto pattern_len = reader.u32("pattern length");
  if (!pattern_len.ok()) return std::move(pattern_len).take_error();
  auto classes = read_byte_classes(reader);
  if (!classes.ok()) return std::move(classes).take_error();
  auto area_len = reader.u32("sparse transitions length");
  if (!area_len.ok()) return std::move(area_len).take_error();
  auto area_size = to_usize(area_len.value(), "sparse transitions length");
  if (!area_size.ok()) return std::move(area_size).take_error();
  auto area = reader.take(area_size.value(), "sparse states byte length");
  if (!area.ok()) return std::move(area).take_error();
  // The two counts are converted only after the state area is taken, so a truncated area is
  // reported ahead of a count that does not fit.
  auto states = to_usize(state_len.value(), "state length");
  if (!states.ok()) return std::move(states).take_error();
  auto patterns = to_usize(pattern_len.value(), "pattern length");
  if (!patterns.ok()) return std::move(patterns).take_error();
  dfa.state_len_ = states.value();
  dfa.pattern_len_ = patterns.value();
  dfa.classes_ = classes.value();
  dfa.states_ = area.value();

  auto starts = read_start_table(reader, StartTableNames::sparse());
  if (!starts.ok()) return std::move(starts).take_error();
  dfa.start_kind_ = starts.value().kind;
  dfa.start_map_ = starts.value().map;
  dfa.start_pattern_len_ = starts.value().pattern_len;
  dfa.universal_start_unanchored_ = starts.value().universal_unanchored;
  dfa.universal_start_anchored_ = starts.value().universal_anchored;
  dfa.starts_ = starts.value().ids;

  auto special = read_special(reader);
  if (!special.ok()) return std::move(special).take_error();
  // Also refuses an empty state area, since no maximum is below zero.
  if (special.value().max.as_usize() >= dfa.states_.size()) {
    return platform::make_err(generic("max should not be greater than or equal to sparse bytes"));
  }
  dfa.special_ = special.value();

  auto quitset = read_quitset(reader);
  if (!quitset.ok()) return std::move(quitset).take_error();
  dfa.quitset_ = quitset.value();
  // The second value is the number of bytes read, which tells the caller where the DFA ends in a
  // longer buffer.
  return std::pair<DFA, std::size_t>(dfa, reader.position());
}

// Adds the full walk over the state records to the unchecked load, at a cost that grows with the
// size of the state area.
LoadResult DFA::from_bytes(std::span<const std::uint8_t> bytes) {
  LoadResult loaded = from_bytes_unchecked(bytes);
  if (!loaded.ok()) return loaded;
  DeserializeResult<void> valid = validate(loaded.value().first);
  if (!valid.ok()) return std::move(valid).take_error();
  return loaded;
}

void DFA::bad_state(StateID id) {
  platform::fatal_internal_error("sparse state " + id.debug() + " lies outside the state bytes");
}

// Finds the needle count byte by stepping over the parts before it, and also gives the pattern
// count, zero for a non-match state. For ID 40 with three transitions and two patterns: 40 + 2 +
// 18 = 60 holds the count, the patterns lie at 64 and 68, and the result is 72.
std::size_t DFA::accel_offset(StateID id, std::size_t& patterns) const {
  const std::uint8_t* state = record(id);
  const std::size_t t = transition_len(state);
  std::size_t offset = id.as_usize() + 2 + 6 * t;
  patterns = 0;
  if ((load_u16(state) & kMatchBit) != 0) {
    if (offset + 4 > states_.size()) bad_state(id);
    patterns = load_u32(states_.data() + offset);
    offset += 4;
    // The test above keeps offset within the area, so the subtraction cannot wrap, and dividing
    // avoids overflow for large counts.
    if ((states_.size() - offset) / 4 < patterns) bad_state(id);
    offset += 4 * patterns;
  }
  if (offset >= states_.size()) bad_state(id);
  return offset;
}

std::span<const std::uint8_t> DFA::accelerator(StateID id) const {
  // The range test alone answers for states without needles, so their records are not decoded.
  if (!is_accel_state(id)) return {};
  std::size_t patterns;
  const std::size_t offset = accel_offset(id, patterns);
  const std::size_t needles = states_[offset];
  if (needles > 3 || offset + 1 + needles > states_.size()) bad_state(id);
  return states_.subspan(offset + 1, needles);
}

PatternID DFA::match_pattern(StateID id, std::size_t index) const {
  // With a single pattern the answer is known without touching the record, so neither the ID nor
  // the index is checked on this path.
  if (pattern_len_ == 1) return PatternID::zero();
  std::size_t patterns;
  const std::size_t offset = accel_offset(id, patterns);
  // Also catches a state that is not a match, whose count is zero, and keeps the subtraction below
  // from wrapping.
  if (index >= patterns) platform::fatal_internal_error("sparse match state " + id.debug() + " has no such pattern");
  // Counts back from the needle count byte, which directly follows the patterns. With that byte at
  // 72 and two patterns, index 0 reads at 64 and index 1 at 68.
  return PatternID::new_unchecked(load_u32(states_.data() + offset - 4 * (patterns - index)));
}

// Takes the position apart from the input, because the search loops also pick start states in
// mid-span, after a prefilter jump or at the head of a lane.
DFA::StartResult DFA::start_state_forward_at(const SearchInput& input, std::size_t at) const {
  return select_start_forward(*this, input, at);
}

DFA::StartResult DFA::start_state_forward(const SearchInput& input) const {
  return select_start_forward(*this, input, input.start());
}

DFA::StartResult DFA::start_state_reverse(const SearchInput& input) const { return select_start_reverse(*this, input); }

}  // namespace zk::regex::dfa::sparse
