// Test support: writes the serialised sparse form of an owned dense DFA, for
// round trips through the sparse loader. Never linked into the program,
// which only reads the format.
//
// The states keep their dense order, so the special ranges stay contiguous;
// a state's sparse ID is the byte offset of its record. A record's ranges
// are the maximal runs of byte classes with one next state, runs into the
// dead state left out (a class in no range leads there), then the
// end-of-input transition as the pair (0, 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/testing/byte_writer.h"
#include "regex/util/identifiers.h"

namespace zk::regex::dfa::testing {

// One state record: ranges of classes with their next IDs (already mapped
// to offsets), the pattern IDs of a match state, the needles.
struct SparseRecord {
  struct Range {
    std::uint8_t first, last;
    std::uint32_t next;
  };
  std::vector<Range> ranges;  // without the end-of-input transition
  std::uint32_t eoi_next = 0;
  bool is_match = false;
  std::vector<std::uint32_t> patterns;
  std::vector<std::uint8_t> needles;

  std::size_t len() const {
    const std::size_t t = ranges.size() + 1;
    return 2 + 6 * t + (is_match ? 4 + 4 * patterns.size() : 0) + 1 + needles.size();
  }
  void write(ByteWriter& out) const {
    const std::size_t t = ranges.size() + 1;
    out.u16(static_cast<std::uint16_t>(t | (is_match ? 0x8000u : 0u)));
    for (const Range& r : ranges) out.u8(r.first).u8(r.last);
    out.u8(0).u8(0);
    for (const Range& r : ranges) out.u32(r.next);
    out.u32(eoi_next);
    if (is_match) {
      out.u32(static_cast<std::uint32_t>(patterns.size()));
      for (std::uint32_t p : patterns) out.u32(p);
    }
    out.u8(static_cast<std::uint8_t>(needles.size())).raw(needles);
  }
};

// The sparse form of `dfa`, exactly in the serialised layout.
inline std::vector<std::uint8_t> write_sparse(const dense::DFA& dfa) {
  const std::size_t n = dfa.state_len();
  const std::size_t stride2 = dfa.stride2();
  // Records with dense next IDs first; the offsets follow from their lengths.
  std::vector<SparseRecord> records(n);
  std::vector<std::uint32_t> offsets(n + 1, 0);
  for (std::size_t index = 0; index < n; ++index) {
    const util::StateID id = util::StateID::new_unchecked(index << stride2);
    const auto row = dfa.row(id);
    SparseRecord& record = records[index];
    const std::size_t classes = row.size() - 1;
    for (std::size_t c = 0; c < classes;) {
      std::size_t last = c;
      while (last + 1 < classes && row[last + 1] == row[c]) ++last;
      if (row[c] != util::StateID::zero()) {
        record.ranges.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(last), row[c].as_u32()});
      }
      c = last + 1;
    }
    record.eoi_next = row[classes].as_u32();
    if (dfa.is_match_state(id)) {
      record.is_match = true;
      for (std::size_t i = 0; i < dfa.match_len(id); ++i) record.patterns.push_back(dfa.match_pattern(id, i).as_u32());
    }
    for (std::uint8_t needle : dfa.accelerator(id)) record.needles.push_back(needle);
    offsets[index + 1] = offsets[index] + static_cast<std::uint32_t>(record.len());
  }
  const auto map = [&](util::StateID id) { return offsets[id.as_usize() >> stride2]; };
  for (SparseRecord& record : records) {
    for (SparseRecord::Range& r : record.ranges) r.next = map(util::StateID::new_unchecked(r.next));
    record.eoi_next = map(util::StateID::new_unchecked(record.eoi_next));
  }

  const Flags& flags = dfa.flags();
  ByteWriter out;
  out.header("vexmata-dfa-sparse", (flags.has_empty ? 1u : 0u) | (flags.is_utf8 ? 2u : 0u) |
                                       (flags.is_always_start_anchored ? 4u : 0u));
  out.u32(static_cast<std::uint32_t>(n)).u32(static_cast<std::uint32_t>(dfa.pattern_len()));
  out.raw(dfa.byte_classes().as_bytes());
  out.u32(offsets[n]);
  for (const SparseRecord& record : records) record.write(out);

  out.u32(static_cast<std::uint32_t>(dfa.start_kind()));
  for (StartKind kind : dfa.start_map().kinds()) out.u8(static_cast<std::uint8_t>(kind));
  out.u32(6);
  out.u32(dfa.start_pattern_len() ? static_cast<std::uint32_t>(*dfa.start_pattern_len()) : 0xFFFFFFFFu);
  out.u32(dfa.universal_start_unanchored() ? map(*dfa.universal_start_unanchored()) : 0xFFFFFFFFu);
  out.u32(dfa.universal_start_anchored() ? map(*dfa.universal_start_anchored()) : 0xFFFFFFFFu);
  for (util::StateID id : dfa.start_table()) out.u32(map(id));

  const Special& s = dfa.special();
  for (util::StateID id : {s.max, s.quit_id, s.min_match, s.max_match, s.min_accel, s.max_accel, s.min_start,
                           s.max_start}) {
    out.u32(map(id));
  }
  std::uint8_t quit[32] = {};
  for (unsigned b = 0; b < 256; ++b) {
    if (dfa.quitset().contains(static_cast<std::uint8_t>(b))) quit[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
  }
  out.raw(quit);
  return out.bytes();
}

}  // namespace zk::regex::dfa::testing
