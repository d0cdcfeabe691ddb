// The EUC-JP, ISO-2022-JP and Shift_JIS decoders, as the Encoding Standard
// writes them, over its index jis0208 and index jis0212.
//
// EUC-JP reads pairs of 0xA1..0xFE (jis0208), 0x8E with a half-width
// katakana byte, and 0x8F with a pair (jis0212). Shift_JIS reads half-width
// katakana bytes and pairs (lead 0x81..0x9F or 0xE0..0xFC), its pointers
// 8836..10715 decoding to private use. ISO-2022-JP switches between ASCII,
// Roman, katakana and jis0208 pairs by escape sequences, and gives U+FFFD for
// two escape sequences with nothing decoded between them. In all three a
// byte that ends a sequence badly is read again where the standard says so.
#pragma once

#include <cstdint>

#include "searcher/encoding/indexes.h"
#include "searcher/encoding/machine.h"

namespace zk::searcher::encoding::machine {

// Turns EUC-JP, Shift_JIS and ISO-2022-JP bytes into code points, with one struct of static
// functions for each encoding. For the first two, fast_run takes complete sequences through
// decode_whole, and where that answers 0, drive hands single bytes to step, which keeps an
// unfinished sequence in State until its next byte comes. ISO-2022-JP has only step and an end of
// its own, because what a byte means there depends on the last escape sequence. Pairs become a
// table pointer, row times row length plus column, and a table entry of 0 means the pair is
// unmapped.
struct EucJp : LeadByteDecoder {
  static std::size_t decode_whole(const std::uint8_t* in, std::size_t len, std::uint32_t& cp) {
    if (len < 2) return 0;
    const std::uint8_t lead = in[0];
    const std::uint8_t trail = in[1];
    if (lead == 0x8E && trail >= 0xA1 && trail <= 0xDF) {
      cp = 0xFF61 - 0xA1 + trail;
      return 2;
    }
    if (lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE) return 0;
    // The checks above keep the pointer within 0..8835, so no size test is made. Lead 0xA4 with
    // trail 0xA2 gives 3 * 94 + 1 = 283.
    cp = kJis0208Index[(lead - 0xA1u) * 94 + trail - 0xA1u];
    return cp != 0 ? 2 : 0;
  }

  static void step(State& s, std::uint8_t byte, Emitter& emit) {
    if (s.lead == 0x8E && byte >= 0xA1 && byte <= 0xDF) {
      s.lead = 0;
      emit.code_point(0xFF61 - 0xA1 + byte);
      return;
    }
    // The second byte of a three-byte sequence takes the place of 0x8F as the lead, and the flag
    // remembers which table the third byte needs. 0x8F 0xA2 0xAF ends as pointer 1 * 94 + 14 = 108
    // in jis0212.
    if (s.lead == 0x8F && byte >= 0xA1 && byte <= 0xFE) {
      s.jis0212 = true;
      s.lead = byte;
      return;
    }
    if (s.lead != 0) {
      const std::uint32_t lead = s.lead;
      s.lead = 0;
      std::uint32_t cp = 0;
      if (lead >= 0xA1 && lead <= 0xFE && byte >= 0xA1 && byte <= 0xFE) {
        const std::uint32_t pointer = (lead - 0xA1) * 94 + byte - 0xA1;
        if (s.jis0212) {
          cp = pointer < kJis0212IndexSize ? kJis0212Index[pointer] : 0;
        } else {
          cp = pointer < kJis0208IndexSize ? kJis0208Index[pointer] : 0;
        }
      }
      // Cleared whether or not the lookup succeeded, or the next two-byte pair would be looked up
      // in jis0212.
      s.jis0212 = false;
      if (cp != 0) {
        emit.code_point(cp);
        return;
      }
      pair_error(s, byte, emit);
      return;
    }
    if (is_ascii(byte)) {
      emit.code_point(byte);
    } else if (byte == 0x8E || byte == 0x8F || (byte >= 0xA1 && byte <= 0xFE)) {
      s.lead = byte;
    } else {
      emit.error();
    }
  }
};

struct ShiftJis : LeadByteDecoder {
  // fast_run passes at least one byte, so in[0] is read before len is tested; in[1] has to wait
  // for that test.
  static std::size_t decode_whole(const std::uint8_t* in, std::size_t len, std::uint32_t& cp) {
    const std::uint8_t lead = in[0];
    if (lead == 0x80) {
      cp = 0x80;
      return 1;
    }
    if (lead >= 0xA1 && lead <= 0xDF) {
      cp = 0xFF61 - 0xA1 + lead;
      return 1;
    }
    if (len < 2 || !((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) return 0;
    const std::uint8_t trail = in[1];
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))) return 0;
    // The offsets close the gaps in both ranges: leads 0x9F and 0xE0 give rows 30 and 31, trails
    // 0x7E and 0x80 give columns 62 and 63. Lead 0xF0 with trail 0x40 is 47 * 188 = 8836, which
    // becomes U+E000.
    const std::uint32_t pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 + trail - (trail < 0x7F ? 0x40u : 0x41u);
    cp = pointer >= 8836 && pointer <= 10715 ? 0xE000 - 8836 + pointer : kJis0208Index[pointer];
    return cp != 0 ? 2 : 0;
  }

  static void step(State& s, std::uint8_t byte, Emitter& emit) {
    if (s.lead != 0) {
      const std::uint32_t lead = s.lead;
      s.lead = 0;
      if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC)) {
        const std::uint32_t offset = byte < 0x7F ? 0x40 : 0x41;
        const std::uint32_t lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
        const std::uint32_t pointer = (lead - lead_offset) * 188 + byte - offset;
        if (pointer >= 8836 && pointer <= 10715) {
          emit.code_point(0xE000 - 8836 + pointer);
          return;
        }
        const std::uint32_t cp = pointer < kJis0208IndexSize ? kJis0208Index[pointer] : 0;
        if (cp != 0) {
          emit.code_point(cp);
          return;
        }
      }
      // Reached for a trail out of range and for an unmapped pair. A trail of 0x7F is in neither
      // range but is ASCII, so it is read again.
      pair_error(s, byte, emit);
      return;
    }
    // The bound takes in 0x80, which decodes to U+0080 as in decode_whole.
    if (byte <= 0x80) {
      emit.code_point(byte);
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      emit.code_point(0xFF61 - 0xA1 + byte);
    } else if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      s.lead = byte;
    } else {
      emit.error();
    }
  }
};

struct Iso2022Jp {
  // Escape sequences and the states' own ASCII mappings rule out the fast
  // path.
  static constexpr bool kFastPath = false;
  static bool initial(const State&) { return false; }

  // Ascii has to be 0, the value a fresh State holds. The first four are modes that
  // iso_output_state can hold; the last three are passing states inside a pair or an escape
  // sequence.
  enum StateName : std::uint8_t { Ascii = 0, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };

  // Bytes 0x00..0x7F but 0x0E, 0x0F and 0x1B.
  static bool plain(std::uint8_t byte) { return byte <= 0x7F && byte != 0x0E && byte != 0x0F && byte != 0x1B; }

  static void step(State& s, std::uint8_t byte, Emitter& emit) {
    switch (s.iso_state) {
      case Ascii:
        if (byte == 0x1B) {
          s.iso_state = EscapeStart;
          return;
        }
        // A byte read in a mode, even a bad one, separates two escape sequences, so the next one
        // gives no error.
        s.output_flag = false;
        if (plain(byte)) {
          emit.code_point(byte);
        } else {
          emit.error();
        }
        return;
      case Roman:
        if (byte == 0x1B) {
          s.iso_state = EscapeStart;
          return;
        }
        s.output_flag = false;
        if (byte == 0x5C) {
          emit.code_point(0x00A5);
        } else if (byte == 0x7E) {
          emit.code_point(0x203E);
        } else if (plain(byte)) {
          emit.code_point(byte);
        } else {
          emit.error();
        }
        return;
      case Katakana:
        if (byte == 0x1B) {
          s.iso_state = EscapeStart;
          return;
        }
        s.output_flag = false;
        if (byte >= 0x21 && byte <= 0x5F) {
          emit.code_point(0xFF61 - 0x21 + byte);
        } else {
          emit.error();
        }
        return;
      case LeadByte:
        if (byte == 0x1B) {
          s.iso_state = EscapeStart;
          return;
        }
        s.output_flag = false;
        if (byte >= 0x21 && byte <= 0x7E) {
          s.lead = byte;
          s.iso_state = TrailByte;
        } else {
          emit.error();
        }
        return;
      case TrailByte: {
        // The escape cuts the pair short: the lead becomes one U+FFFD, and the escape sequence
        // itself still goes on.
        if (byte == 0x1B) {
          s.iso_state = EscapeStart;
          emit.error();
          return;
        }
        // Set before the lookup, so that a good pair and a bad one both leave the decoder waiting
        // for a new lead. A bad trail is consumed, not read again.
        s.iso_state = LeadByte;
        if (byte >= 0x21 && byte <= 0x7E) {
          const std::uint32_t pointer = (static_cast<std::uint32_t>(s.lead) - 0x21) * 94 + byte - 0x21;
          const std::uint32_t cp = kJis0208Index[pointer];
          if (cp != 0) {
            emit.code_point(cp);
            return;
          }
        }
        emit.error();
        return;
      }
      case EscapeStart:
        if (byte == 0x24 || byte == 0x28) {
          s.lead = byte;
          s.iso_state = Escape;
          return;
        }
        // Only the escape byte is lost: 0x1B 0x41 in ASCII mode gives U+FFFD and then A.
        s.prepend(byte);
        s.output_flag = false;
        s.iso_state = s.iso_output_state;
        emit.error();
        return;
      case Escape: {
        const std::uint8_t lead = s.lead;
        s.lead = 0;
        // 0xFF is no state's value, so it marks a sequence that names no mode.
        std::uint8_t next = 0xFF;
        if (lead == 0x28 && byte == 0x42) next = Ascii;
        if (lead == 0x28 && byte == 0x4A) next = Roman;
        if (lead == 0x28 && byte == 0x49) next = Katakana;
        if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) next = LeadByte;
        if (next != 0xFF) {
          s.iso_state = s.iso_output_state = next;
          // The old flag is read before it is set. After 0x1B 0x28 0x42 0x1B 0x28 0x4A the second
          // sequence finds it set and gives U+FFFD.
          const bool output = s.output_flag;
          s.output_flag = true;
          if (output) emit.error();
          return;
        }
        // The queue is a stack, so the later byte goes in first and lead comes out ahead of it.
        // Both are then read in the mode held before the escape.
        s.prepend(byte);
        s.prepend(lead);
        s.output_flag = false;
        s.iso_state = s.iso_output_state;
        emit.error();
        return;
      }
      default:
        platform::fatal_internal_error("ISO-2022-JP decoder: unknown state");
    }
  }

  // Each false answer leaves a state nearer to a mode, and finish calls again after reading the
  // queue. Input ending in 0x1B 0x24 in the two-byte mode gives U+FFFD, reads 0x24 as a lead,
  // gives a second U+FFFD for it, and then finishes.
  static bool end(State& s, Emitter& emit) {
    switch (s.iso_state) {
      case TrailByte:
        s.iso_state = LeadByte;
        emit.error();
        return false;
      case EscapeStart:
        s.output_flag = false;
        s.iso_state = s.iso_output_state;
        emit.error();
        return false;
      case Escape:
        s.prepend(s.lead);
        s.lead = 0;
        s.output_flag = false;
        s.iso_state = s.iso_output_state;
        emit.error();
        return false;
      default:
        // The decoder starts the next input afresh.
        s.iso_state = s.iso_output_state = Ascii;
        s.output_flag = false;
        return true;
    }
  }
};

}  // namespace zk::searcher::encoding::machine
