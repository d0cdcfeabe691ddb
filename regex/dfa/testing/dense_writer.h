// Test support: writes an owned dense DFA in the serialised layout the
// loader reads, so tests can round-trip built DFAs and make fuzz seeds.
// This program never writes the format; the writer lives with the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/testing/byte_writer.h"

namespace zk::regex::dfa::testing {

// The header of either form: `label` padded to a multiple of 4, the
// endianness mark, version 2, the unused word and the flag bits.
inline void write_header(ByteWriter& w, std::string_view label, const Flags& flags) {
  const std::uint32_t bits = (flags.has_empty ? 1u : 0u) | (flags.is_utf8 ? 2u : 0u) |
                             (flags.is_always_start_anchored ? 4u : 0u);
  w.header(label, bits);
}

// The start table of either form (`ids` already in the form's ID space).
inline void write_start_table(ByteWriter& w, const dense::DFA& dfa, const std::vector<std::uint32_t>& ids,
                              std::optional<std::uint32_t> universal_unanchored,
                              std::optional<std::uint32_t> universal_anchored) {
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  w.u32(static_cast<std::uint32_t>(dfa.start_kind()));
  for (const StartKind kind : dfa.start_map().kinds()) w.u8(static_cast<std::uint8_t>(kind));
  w.u32(6);
  w.u32(dfa.start_pattern_len() ? static_cast<std::uint32_t>(*dfa.start_pattern_len()) : kNone);
  w.u32(universal_unanchored.value_or(kNone));
  w.u32(universal_anchored.value_or(kNone));
  for (const std::uint32_t id : ids) w.u32(id);
}

// The special IDs of either form, mapped by `map` (identity for dense).
template <class Map>
void write_special(ByteWriter& w, const Special& special, const Map& map) {
  for (const util::StateID id : {special.max, special.quit_id, special.min_match, special.max_match,
                                 special.min_accel, special.max_accel, special.min_start, special.max_start}) {
    w.u32(map(id));
  }
}

// The 32-byte quit set: bit b of byte b / 8.
inline void write_quitset(ByteWriter& w, const util::ByteSet& set) {
  std::uint8_t bytes[32] = {};
  for (unsigned b = 0; b < 256; ++b) {
    if (set.contains(static_cast<std::uint8_t>(b))) bytes[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
  }
  w.raw(bytes);
}

// `dfa` (owned tables) in the dense layout, without leading padding.
inline std::vector<std::uint8_t> write_dense(const dense::DFA& dfa) {
  ByteWriter w;
  write_header(w, "vexmata-dfa-dense", dfa.flags());

  w.u32(static_cast<std::uint32_t>(dfa.state_len()));
  w.u32(static_cast<std::uint32_t>(dfa.stride2()));
  w.raw(dfa.byte_classes().as_bytes());
  for (const util::StateID id : dfa.transitions()) w.u32(id.as_u32());

  std::vector<std::uint32_t> starts;
  for (const util::StateID id : dfa.start_table()) starts.push_back(id.as_u32());
  const auto as_word = [](std::optional<util::StateID> id) -> std::optional<std::uint32_t> {
    if (!id) return std::nullopt;
    return id->as_u32();
  };
  write_start_table(w, dfa, starts, as_word(dfa.universal_start_unanchored()),
                    as_word(dfa.universal_start_anchored()));

  w.u32(static_cast<std::uint32_t>(dfa.slices().size() / 2));
  for (const std::uint32_t word : dfa.slices()) w.u32(word);
  w.u32(static_cast<std::uint32_t>(dfa.pattern_len()));
  w.u32(static_cast<std::uint32_t>(dfa.pattern_ids().size()));
  for (const util::PatternID pid : dfa.pattern_ids()) w.u32(pid.as_u32());

  write_special(w, dfa.special(), [](util::StateID id) { return id.as_u32(); });
  for (const std::uint32_t word : dfa.accelerators().words()) w.u32(word);
  write_quitset(w, dfa.quitset());
  return w.bytes();
}

}  // namespace zk::regex::dfa::testing
