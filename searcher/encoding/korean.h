// The EUC-KR decoder, as the Encoding Standard writes it, over its index
// EUC-KR: pairs of a lead 0x81..0xFE and a trail 0x41..0xFE. A pair that
// decodes to nothing gives U+FFFD, and an ASCII trail is read again.
#pragma once

#include <cstdint>

#include "searcher/encoding/indexes.h"
#include "searcher/encoding/machine.h"

namespace zk::searcher::encoding::machine {

struct EucKr : LeadByteDecoder {
  static std::size_t decode_whole(const std::uint8_t* in, std::size_t len, std::uint32_t& cp) {
    const std::uint8_t lead = in[0];
    if (len < 2 || lead < 0x81 || lead == 0xFF) return 0;
    const std::uint8_t trail = in[1];
    if (trail < 0x41 || trail == 0xFF) return 0;
    cp = kEucKrIndex[(lead - 0x81u) * 190 + (trail - 0x41u)];
    return cp != 0 ? 2 : 0;
  }

  static void step(State& s, std::uint8_t byte, Emitter& emit) {
    if (s.lead != 0) {
      const std::uint32_t lead = s.lead;
      s.lead = 0;
      if (byte >= 0x41 && byte <= 0xFE) {
        const std::uint32_t cp = kEucKrIndex[(lead - 0x81) * 190 + (byte - 0x41)];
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
