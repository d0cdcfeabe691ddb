// Reading and writing DFA state keys.
#include "regex/dfa/state_key.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/fatal.h"

namespace zk::regex::dfa {
namespace {

// Packs a DFA state into a byte key and reads it back. A key holds a flag byte, two 32-bit look
// sets at offsets 1 and 5, an optional counted pattern list, then the NFA state IDs as varint
// differences. Fixed-width numbers are stored low byte first, whatever the machine's byte order.
// The builder runs `into_matches`, pattern IDs, `close_match_pattern_ids`, NFA IDs, `to_state`,
// and a call in the wrong phase is fatal. `clear` readies it for another key.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

void write_u32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value >> 16);
  out[3] = static_cast<std::uint8_t>(value >> 24);
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  // The address is taken after `resize`, which may move the storage.
  write_u32(out.data() + at, value);
}

}  // namespace

void write_zigzag_varint(std::vector<std::uint8_t>& out, std::int32_t delta) {
  // Zigzag coding keeps small differences short in either direction: 0, -1, 1, -2 become 0, 1, 2,
  // 3. Shifting the unsigned value avoids signed overflow.
  std::uint32_t u = static_cast<std::uint32_t>(delta) << 1;
  if (delta < 0) u = ~u;
  // Seven bits go out at a time, lowest first, and the high bit means more follow. A delta of 64
  // becomes 128, written as 0x80 0x01.
  while (u >= 0x80) {
    out.push_back(static_cast<std::uint8_t>((u & 0x7F) | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(u));
}

Varint read_zigzag_varint(std::span<const std::uint8_t> bytes) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Five groups of seven bits cover 32 bits; a sixth would shift by 35, beyond the width of the
    // type.
    if (i == 5) platform::fatal_internal_error("varint of a state key is longer than five bytes");
    u |= std::uint32_t{static_cast<std::uint8_t>(bytes[i] & 0x7F)} << (7 * i);
    if ((bytes[i] & 0x80) == 0) {
      // The low bit selects the mask: 3 gives 1 ^ 0xFFFFFFFF = 0xFFFFFFFE, which is -2 in two's
      // complement.
      const std::uint32_t value = (u >> 1) ^ (0u - (u & 1));
      return Varint{value, i + 1};
    }
  }
  // Empty or cut-off input ends here. A complete varint has a length of at least 1, so length 0
  // marks the failure.
  return Varint{0, 0};
}

DeterminizedState DeterminizedState::dead() {
  static constexpr std::uint8_t kDead[kKeyHeaderLen] = {};
  // An all-zero header means no flags, no looks and no NFA states.
  return from_bytes(kDead);
}

DeterminizedState DeterminizedState::from_bytes(std::span<const std::uint8_t> bytes) {
  std::shared_ptr<std::uint8_t[]> data = std::make_shared_for_overwrite<std::uint8_t[]>(bytes.size());
  // The state owns a copy, so the source buffer can be reused. The test avoids handing `memcpy` a
  // null pointer for an empty span.
  if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
  return DeterminizedState(std::move(data), bytes.size());
}

LookSet DeterminizedState::look_have() const { return LookSet(read_u32(bytes(), 1)); }
LookSet DeterminizedState::look_need() const { return LookSet(read_u32(bytes(), 5)); }

std::size_t DeterminizedState::nfa_ids_start() const {
  if (!has_pattern_ids()) return kKeyHeaderLen;
  const std::uint32_t count = read_u32(bytes(), kKeyHeaderLen);
  if (count == 0) return kKeyHeaderLen;
  // Each pattern ID takes four bytes, so three patterns put the NFA IDs 12 bytes after the list's
  // start.
  return kKeyPatternsStart + 4 * std::size_t{count};
}

std::size_t DeterminizedState::match_pattern_len() const {
  if (!is_match()) return 0;
  // A match without a stored list stands for pattern 0 alone.
  if (!has_pattern_ids()) return 1;
  return read_u32(bytes(), kKeyHeaderLen);
}

PatternID DeterminizedState::match_pattern(std::size_t index) const {
  // Neither `index` nor the match flag is looked at here, so callers have to check
  // `match_pattern_len` first.
  if (!has_pattern_ids()) return PatternID::zero();
  if (index >= match_pattern_len()) {
    platform::fatal_internal_error("match pattern index beyond the pattern list of a state key");
  }
  return PatternID::new_unchecked(read_u32(bytes(), kKeyPatternsStart + 4 * index));
}

std::optional<std::vector<PatternID>> DeterminizedState::match_pattern_ids() const {
  if (!is_match()) return std::nullopt;
  std::vector<PatternID> ids;
  if (!has_pattern_ids()) {
    ids.push_back(PatternID::zero());
    return ids;
  }
  const std::size_t count = match_pattern_len();
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) ids.push_back(match_pattern(i));
  return ids;
}

std::string DeterminizedState::debug() const {
  std::string out = "[";
  char hex[8];
  for (std::size_t i = 0; i < len_; ++i) {
    if (i > 0) out += ", ";
    std::snprintf(hex, sizeof hex, "0x%02X", data_[i]);
    out += hex;
  }
  out += "]";
  return out;
}

std::size_t DeterminizedStateHash::operator()(const DeterminizedState& key) const {
  return std::hash<std::string_view>{}(key.bytes_view());
}

void DeterminizedStateBuilder::require(Phase phase, const char* operation) const {
  if (phase_ != phase) {
    std::string message = "state key builder: ";
    message += operation;
    message += " in the wrong phase";
    platform::fatal_internal_error(message);
  }
}

std::uint8_t DeterminizedStateBuilder::flags() const {
  // The buffer has no flag byte until `into_matches` creates the header.
  if (phase_ == Phase::Empty) platform::fatal_internal_error("state key builder: flags read in the empty phase");
  return buffer_[0];
}

void DeterminizedStateBuilder::into_matches() {
  require(Phase::Empty, "into_matches");
  buffer_.assign(kKeyHeaderLen, 0);
  phase_ = Phase::Match;
}

void DeterminizedStateBuilder::add_match_pattern_id(PatternID pid) {
  require(Phase::Match, "add_match_pattern_id");
  if ((buffer_[0] & kFlagHasPatternIds) == 0) {
    // Pattern 0 on its own needs only the match flag, which saves the list; adding it again
    // changes nothing.
    if (pid == PatternID::zero()) {
      buffer_[0] |= kFlagIsMatch;
      return;
    }
    // Reserves the count field, which `close_match_pattern_ids` fills in once the list is
    // complete.
    append_u32(buffer_, 0);
    buffer_[0] |= kFlagHasPatternIds;
    // An earlier pattern 0 exists only as a flag, so it must be written out before the new ID.
    // Adding 0 then 3 gives a zero count, ID 0 and ID 3, and closing sets the count to 2.
    if ((buffer_[0] & kFlagIsMatch) != 0) {
      append_u32(buffer_, 0);
    } else {
      buffer_[0] |= kFlagIsMatch;
    }
  }
  append_u32(buffer_, pid.as_u32());
}

void DeterminizedStateBuilder::close_match_pattern_ids() {
  // Needed even for a state without matches, since this call opens the NFA phase.
  require(Phase::Match, "close_match_pattern_ids");
  if ((buffer_[0] & kFlagHasPatternIds) != 0) {
    const std::size_t list_len = buffer_.size() - kKeyPatternsStart;
    if (list_len % 4 != 0) platform::fatal_internal_error("pattern list of a state key is not a multiple of 4");
    const std::size_t count = list_len / 4;
    if (count > std::numeric_limits<std::uint32_t>::max()) {
      platform::fatal_internal_error("pattern count of a state key exceeds 32 bits");
    }
    write_u32(buffer_.data() + kKeyHeaderLen, static_cast<std::uint32_t>(count));
  }
  previous_nfa_id_ = 0;
  phase_ = Phase::Nfa;
}

void DeterminizedStateBuilder::add_nfa_state_id(StateID id) {
  require(Phase::Nfa, "add_nfa_state_id");
  // The 64-bit subtraction cannot wrap. IDs may go down as well as up: 5 then 3 stores deltas 5
  // and -2, so the order of calls is part of the key.
  const std::int64_t delta = std::int64_t{id.as_u32()} - std::int64_t{previous_nfa_id_};
  if (delta < std::numeric_limits<std::int32_t>::min() || delta > std::numeric_limits<std::int32_t>::max()) {
    platform::fatal_internal_error("difference of NFA state IDs overflows 32 bits");
  }
  write_zigzag_varint(buffer_, static_cast<std::int32_t>(delta));
  previous_nfa_id_ = id.as_u32();
}

void DeterminizedStateBuilder::set_is_from_word() {
  // In the empty phase this check fails and stops with the usual message; both later phases are
  // allowed because the header exists in them.
  if (phase_ == Phase::Empty) require(Phase::Match, "set_is_from_word");
  buffer_[0] |= kFlagIsFromWord;
}

void DeterminizedStateBuilder::set_is_half_crlf() {
  if (phase_ == Phase::Empty) require(Phase::Match, "set_is_half_crlf");
  buffer_[0] |= kFlagIsHalfCrlf;
}

LookSet DeterminizedStateBuilder::look_have() const {
  if (phase_ == Phase::Empty) require(Phase::Match, "look_have");
  return LookSet(read_u32(buffer_, 1));
}

LookSet DeterminizedStateBuilder::look_need() const {
  if (phase_ == Phase::Empty) require(Phase::Match, "look_need");
  return LookSet(read_u32(buffer_, 5));
}

void DeterminizedStateBuilder::set_look_have(LookSet set) {
  if (phase_ == Phase::Empty) require(Phase::Match, "set_look_have");
  // Overwrites the field in place, so a second call replaces the set instead of merging into it.
  write_u32(buffer_.data() + 1, set.bits());
}

void DeterminizedStateBuilder::set_look_need(LookSet set) {
  if (phase_ == Phase::Empty) require(Phase::Match, "set_look_need");
  write_u32(buffer_.data() + 5, set.bits());
}

DeterminizedState DeterminizedStateBuilder::to_state() const {
  require(Phase::Nfa, "to_state");
  // Copies the bytes and leaves the builder in the NFA phase; `clear` has to come before the next
  // `into_matches`.
  return DeterminizedState::from_bytes(buffer_);
}

void DeterminizedStateBuilder::clear() {
  buffer_.clear();
  phase_ = Phase::Empty;
  previous_nfa_id_ = 0;
}

}  // namespace zk::regex::dfa
