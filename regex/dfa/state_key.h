// The key of a DFA state during determinisation: the bytes that identify one
// state of the powerset construction, and the writer that produces them.
//
// Layout (multi-byte integers little-endian):
//   byte 0       flags: bit 0 is_match, bit 1 has_pattern_ids, bit 2
//                is_from_word, bit 3 is_half_crlf
//   bytes 1-4    look_have: assertions known to hold where the state is entered
//   bytes 5-8    look_need: assertions of the Look NFA states of the state
//   bytes 9-12   pattern count, only with has_pattern_ids
//   then         the pattern IDs, 4 bytes each, only with has_pattern_ids
//   rest         the NFA state IDs in closure order, each as the zig-zag
//                varint of its difference from the previous one (from 0)
// A match of pattern 0 alone stores no list. The dead state's key is nine
// zero bytes. Two keys are the same state exactly when their bytes are equal,
// so callers map the bytes to their own state identifiers.
//
// A key is immutable and shared by reference count: copying one never copies
// its bytes. A builder is scratch space of one engine, reused for every key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "regex/syntax/hir/hir.h"
#include "regex/util/identifiers.h"

namespace zk::regex::dfa {

using syntax::hir::LookSet;
using util::PatternID;
using util::StateID;

// Byte offsets and flag bits of the key layout.
inline constexpr std::size_t kKeyHeaderLen = 9;
inline constexpr std::size_t kKeyPatternsStart = 13;
inline constexpr std::uint8_t kFlagIsMatch = 1u << 0;
inline constexpr std::uint8_t kFlagHasPatternIds = 1u << 1;
inline constexpr std::uint8_t kFlagIsFromWord = 1u << 2;
inline constexpr std::uint8_t kFlagIsHalfCrlf = 1u << 3;

// One decoded varint: its value and the bytes it took (0 when its
// continuation bits run past the end of the input).
struct Varint {
  std::uint32_t value = 0;
  std::size_t len = 0;
};

// Appends the zig-zag varint of `delta` (one to five bytes).
void write_zigzag_varint(std::vector<std::uint8_t>& out, std::int32_t delta);
// Decodes a zig-zag varint at the front of `bytes` into its signed value
// (as two's complement in `value`). A sixth continuation byte stops the
// program: only `write_zigzag_varint` writes keys.
Varint read_zigzag_varint(std::span<const std::uint8_t> bytes);

// The shared, immutable key of one DFA state.
class DeterminizedState {
 public:
  // The dead state's key: nine zero bytes.
  static DeterminizedState dead();
  // A new shared key holding a copy of `bytes` (a complete key).
  static DeterminizedState from_bytes(std::span<const std::uint8_t> bytes);

  std::span<const std::uint8_t> bytes() const { return {data_.get(), len_}; }
  // The bytes as a string view, for hash maps keyed by key bytes.
  std::string_view bytes_view() const { return {reinterpret_cast<const char*>(data_.get()), len_}; }
  std::size_t len() const { return len_; }

  bool is_match() const { return (flags() & kFlagIsMatch) != 0; }
  bool has_pattern_ids() const { return (flags() & kFlagHasPatternIds) != 0; }
  bool is_from_word() const { return (flags() & kFlagIsFromWord) != 0; }
  bool is_half_crlf() const { return (flags() & kFlagIsHalfCrlf) != 0; }
  LookSet look_have() const;
  LookSet look_need() const;

  // The number of patterns that match here: 0 for a non-match key, 1 without
  // a pattern list, else the stored count.
  std::size_t match_pattern_len() const;
  // Pattern 0 without a list, else the `index`-th stored ID; an index beyond
  // the list stops the program.
  PatternID match_pattern(std::size_t index) const;
  // None for a non-match key, [0] without a list, else the stored IDs.
  std::optional<std::vector<PatternID>> match_pattern_ids() const;

  // Calls `visit(StateID)` for each NFA state of the key, in key order.
  template <typename Visit>
  void nfa_state_ids(Visit&& visit) const {
    std::span<const std::uint8_t> rest = bytes().subspan(nfa_ids_start());
    std::uint32_t previous = 0;
    while (!rest.empty()) {
      const Varint v = read_zigzag_varint(rest);
      if (v.len == 0) break;
      previous += v.value;
      visit(StateID::new_unchecked(previous));
      rest = rest.subspan(v.len);
    }
  }

  // The bytes as "[0x01, 0x00, ...]", for tests and dumps.
  std::string debug() const;

  bool operator==(const DeterminizedState& other) const { return bytes_view() == other.bytes_view(); }

 private:
  DeterminizedState(std::shared_ptr<std::uint8_t[]> data, std::size_t len) : data_(std::move(data)), len_(len) {}

  std::uint8_t flags() const { return data_[0]; }
  // Where the NFA state IDs begin: after the pattern list, if any.
  std::size_t nfa_ids_start() const;

  std::shared_ptr<std::uint8_t[]> data_;
  std::size_t len_ = 0;
};

// Hash of a key's bytes, for callers' maps.
struct DeterminizedStateHash {
  std::size_t operator()(const DeterminizedState& key) const;
};

// Writes one key in three phases: empty, then the match phase (header and
// pattern list), then the NFA phase (the state IDs). Each phase's operations
// are valid only in it; calling one in another phase stops the program.
class DeterminizedStateBuilder {
 public:
  enum class Phase : std::uint8_t { Empty, Match, Nfa };

  DeterminizedStateBuilder() = default;

  Phase phase() const { return phase_; }

  // Empty to match: appends the nine header bytes, all zero.
  void into_matches();
  // Match phase: records a match of `pid`. Pattern 0 alone sets only
  // is_match; any other pattern starts the stored list (with 0 first when it
  // was added before). A pattern must not be added twice.
  void add_match_pattern_id(PatternID pid);
  // Match to NFA: writes the pattern count when a list exists.
  void close_match_pattern_ids();
  // NFA phase: appends the varint of `id` minus the previously added ID.
  void add_nfa_state_id(StateID id);

  // Flags and look sets, in the match or NFA phase.
  bool is_match() const { return (flags() & kFlagIsMatch) != 0; }
  void set_is_from_word();
  void set_is_half_crlf();
  LookSet look_have() const;
  LookSet look_need() const;
  void set_look_have(LookSet set);
  void set_look_need(LookSet set);

  // The key written so far (complete once in the NFA phase).
  std::span<const std::uint8_t> bytes() const { return buffer_; }
  std::string_view bytes_view() const {
    return {reinterpret_cast<const char*>(buffer_.data()), buffer_.size()};
  }
  // A new shared key of the bytes (NFA phase).
  DeterminizedState to_state() const;
  // Back to the empty phase, keeping the buffer's capacity.
  void clear();

  // Makes room for keys of `bytes` bytes without growing.
  void reserve(std::size_t bytes) { buffer_.reserve(bytes); }
  // The buffer's capacity in bytes (the memory account counts it).
  std::size_t capacity() const { return buffer_.capacity(); }

 private:
  std::uint8_t flags() const;
  void require(Phase phase, const char* operation) const;

  std::vector<std::uint8_t> buffer_;
  Phase phase_ = Phase::Empty;
  std::uint32_t previous_nfa_id_ = 0;
};

}  // namespace zk::regex::dfa
