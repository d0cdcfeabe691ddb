// The gb18030 decoder (which GBK shares) and the Big5 decoder, as the
// Encoding Standard writes them, over its index gb18030, index gb18030
// ranges and index Big5.
//
// gb18030 reads one-byte (ASCII, 0x80), two-byte (lead 0x81..0xFE, trail
// 0x40..0x7E or 0x80..0xFE) and four-byte sequences (0x81..0xFE, 0x30..0x39,
// 0x81..0xFE, 0x30..0x39), the last through the ranges. A four-byte sequence
// broken at its fourth byte gives U+FFFD and its second, third and fourth
// bytes are read again; broken at its third, its second and third. Big5 reads
// pairs (lead 0x81..0xFE, trail 0x40..0x7E or 0xA1..0xFE); four pointers
// decode to two code points. A pair whose trail is ASCII and decodes to
// nothing gives U+FFFD and the trail is read again.
#pragma once

#include <algorithm>
#include <cstdint>

#include "searcher/encoding/indexes.h"
#include "searcher/encoding/machine.h"

namespace zk::searcher::encoding::machine {

// The index gb18030 ranges code point for `pointer`, or 0 for none.
inline std::uint32_t gb18030_ranges_code_point(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  // The last range whose first pointer is at most `pointer`.
  const Gb18030Range* range =
      std::upper_bound(kGb18030Ranges, kGb18030Ranges + kGb18030RangeCount, pointer,
                       [](std::uint32_t p, const Gb18030Range& r) { return p < r.pointer; }) -
      1;
  return range->code_point + pointer - range->pointer;
}

struct Gb18030 {
  static constexpr bool kFastPath = true;
  static bool initial(const State& s) { return s.first == 0; }

  static std::size_t decode_whole(const std::uint8_t* in, std::size_t len, std::uint32_t& cp) {
    const std::uint8_t lead = in[0];
    if (lead == 0x80) {
      cp = 0x20AC;
      return 1;
    }
    if (len < 2 || lead == 0xFF) return 0;
    const std::uint8_t trail = in[1];
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE))) return 0;
    cp = kGb18030Index[(lead - 0x81u) * 190 + (trail - (trail < 0x7F ? 0x40u : 0x41u))];
    return cp != 0 ? 2 : 0;
  }

  static void step(State& s, std::uint8_t byte, Emitter& emit) {
    if (s.third != 0) {
      if (byte < 0x30 || byte > 0x39) {
        s.prepend(byte);
        s.prepend(s.third);
        s.prepend(s.second);
        s.first = s.second = s.third = 0;
        emit.error();
        return;
      }
      const std::uint32_t pointer = (static_cast<std::uint32_t>(s.first) - 0x81) * (10 * 126 * 10) +
                                    (static_cast<std::uint32_t>(s.second) - 0x30) * (10 * 126) +
                                    (static_cast<std::uint32_t>(s.third) - 0x81) * 10 + byte - 0x30;
      s.first = s.second = s.third = 0;
      const std::uint32_t cp = gb18030_ranges_code_point(pointer);
      if (cp == 0) {
        emit.error();
      } else {
        emit.code_point(cp);
      }
      return;
    }
    if (s.second != 0) {
      if (byte >= 0x81 && byte <= 0xFE) {
        s.third = byte;
        return;
      }
      s.prepend(byte);
      s.prepend(s.second);
      s.first = s.second = 0;
      emit.error();
      return;
    }
    if (s.first != 0) {
      if (byte >= 0x30 && byte <= 0x39) {
        s.second = byte;
        return;
      }
      const std::uint32_t lead = s.first;
      s.first = 0;
      if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE)) {
        const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x41;
        const std::uint32_t cp = kGb18030Index[(lead - 0x81) * 190 + (byte - offset)];
        if (cp != 0) {
          emit.code_point(cp);
          return;
        }
      }
      pair_error(s, byte, emit);
      return;
    }
    if (is_ascii(byte)) {
      emit.code_point(byte);
    } else if (byte == 0x80) {
      emit.code_point(0x20AC);
    } else if (byte != 0xFF) {
      s.first = byte;
    } else {
      emit.error();
    }
  }

  static bool end(State& s, Emitter& emit) {
    if (s.first == 0 && s.second == 0 && s.third == 0) return true;
    s.first = s.second = s.third = 0;
    emit.error();
    return false;
  }
};

struct Big5 : LeadByteDecoder {
  static std::size_t decode_whole(const std::uint8_t* in, std::size_t len, std::uint32_t& cp) {
    const std::uint8_t lead = in[0];
    if (len < 2 || lead < 0x81 || lead == 0xFF) return 0;
    const std::uint8_t trail = in[1];
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) return 0;
    const std::uint32_t pointer = (lead - 0x81u) * 157 + (trail - (trail < 0x7F ? 0x40u : 0x62u));
    // The four pointers of two code points go through step.
    if (pointer == 1133 || pointer == 1135 || pointer == 1164 || pointer == 1166) return 0;
    cp = kBig5Index[pointer];
    return cp != 0 ? 2 : 0;
  }

  static void step(State& s, std::uint8_t byte, Emitter& emit) {
    if (s.lead != 0) {
      const std::uint32_t lead = s.lead;
      s.lead = 0;
      if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE)) {
        const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x62;
        const std::uint32_t pointer = (lead - 0x81) * 157 + (byte - offset);
        switch (pointer) {
          case 1133: emit.code_point(0x00CA); emit.code_point(0x0304); return;
          case 1135: emit.code_point(0x00CA); emit.code_point(0x030C); return;
          case 1164: emit.code_point(0x00EA); emit.code_point(0x0304); return;
          case 1166: emit.code_point(0x00EA); emit.code_point(0x030C); return;
          default: break;
        }
        const std::uint32_t cp = pointer < kBig5IndexSize ? kBig5Index[pointer] : 0;
        if (cp != 0) {
          emit.code_point(cp);
          return;
        }
      }
      pair_error(s, byte, emit);
      return;
    }
    if (is_ascii(byte)) {
      emit.code_point(byte);
    } else if (byte >= 0x81 && byte <= 0xFE) {
      s.lead = byte;
    } else {
      emit.error();
    }
  }
};

}  // namespace zk::searcher::encoding::machine
