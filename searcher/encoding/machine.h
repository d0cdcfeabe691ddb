// The shared frame of the multi-byte decoders: the state they keep between
// reads, the queue of bytes to read again, and the loop that feeds them.
//
// Each decoder is a struct of static functions following the Encoding
// Standard's handler (with kFastPath, `decode_whole` recognises the common
// whole sequences for the fast path, and must agree with `step` on them): `step` takes one byte and writes at most one result
// (a code point, two for Big5's four special pointers, or U+FFFD: at most
// kStepRoom bytes); where the standard prepends bytes to the stream, `step`
// puts them on the state's queue, and the loop reads them before more input.
// `end` is the handler at the end of input: it answers true when decoding is
// finished, false when it wrote an error or queued bytes and must be called
// again after the queue is read. Every step either consumes a byte without
// writing or writes, so the loop always progresses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include <emmintrin.h>

#include "platform/fatal.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::searcher::encoding::machine {

// The bytes one step can write.
inline constexpr std::size_t kStepRoom = 8;

// What every multi-byte decoder keeps between reads; each uses its part.
// Owned by one decoder.
struct State {
  // gb18030 first, second and third; 0 for none.
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  std::uint8_t third = 0;
  // The lead byte of Big5, EUC-JP, Shift_JIS, EUC-KR and ISO-2022-JP.
  std::uint8_t lead = 0;
  // EUC-JP: the pending pair is of jis0212.
  bool jis0212 = false;
  // ISO-2022-JP: the decoder state, the output state and the output flag.
  std::uint8_t iso_state = 0;
  std::uint8_t iso_output_state = 0;
  bool output_flag = false;
  // Bytes to read before more input; the top of the stack is read first.
  std::uint8_t queue[4] = {};
  std::uint8_t queued = 0;

  // Prepends one byte to the stream.
  void prepend(std::uint8_t byte) {
    if (queued == sizeof queue) platform::fatal_internal_error("decoder: the queue of bytes to read again is full");
    queue[queued++] = byte;
  }
  std::uint8_t pop() { return queue[--queued]; }
};

// Writes scalar value `cp` as UTF-8 and answers its length; may store up to
// 4 bytes whatever the length, so `out` needs 4 bytes of room.
inline std::size_t put_code_point(char* out, std::uint32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    const std::uint16_t form = static_cast<std::uint16_t>((0xC0 | (cp >> 6)) | ((0x80 | (cp & 0x3F)) << 8));
    std::memcpy(out, &form, 2);
    return 2;
  }
  if (cp < 0x10000) {
    const std::uint32_t form = (0xE0 | (cp >> 12)) | ((0x80 | ((cp >> 6) & 0x3F)) << 8) | ((0x80 | (cp & 0x3F)) << 16);
    std::memcpy(out, &form, 4);
    return 3;
  }
  return regex::syntax::utf8::encode_utf8(static_cast<char32_t>(cp), reinterpret_cast<std::uint8_t*>(out));
}

// Where a step writes; the loop guarantees kStepRoom bytes of room.
struct Emitter {
  char* out;
  std::size_t written = 0;

  void code_point(std::uint32_t cp) { written += put_code_point(out + written, cp); }
  void error() { code_point(0xFFFD); }
};

struct Progress {
  std::size_t consumed;
  std::size_t written;
};

inline bool is_ascii(std::uint8_t byte) { return byte < 0x80; }

// A pair that decodes to nothing: U+FFFD, and an ASCII trail is read again.
inline void pair_error(State& s, std::uint8_t trail, Emitter& emit) {
  if (is_ascii(trail)) s.prepend(trail);
  emit.error();
}

// What the decoders that keep one lead byte share: the fast path in the
// initial state, and at the end of input U+FFFD for a pending lead.
struct LeadByteDecoder {
  static constexpr bool kFastPath = true;
  static bool initial(const State& s) { return s.lead == 0; }
  static bool end(State& s, Emitter& emit) {
    if (s.lead == 0) return true;
    s.lead = 0;
    // EUC-JP: a pending jis0212 pair goes with its lead.
    s.jis0212 = false;
    emit.error();
    return false;
  }
};

// Copies the run of ASCII bytes that starts `in`, at most `limit` bytes;
// answers its length.
inline std::size_t copy_ascii(const std::uint8_t* in, std::size_t limit, char* out) {
  std::size_t n = 0;
  while (limit - n >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), block);
    if (high != 0) return n + static_cast<std::size_t>(__builtin_ctz(high));
    n += 16;
  }
  while (n < limit && in[n] < 0x80) {
    out[n] = static_cast<char>(in[n]);
    ++n;
  }
  return n;
}

// The fast path of decoder M in its initial state: ASCII runs and the whole
// sequences M::decode_whole recognises (mapped pairs, single bytes that stand
// for themselves), straight from the input, the state untouched. Stops at the
// first byte that needs the full handler (an error, a sequence cut by the end
// of the input, a four-byte sequence); answers the bytes consumed and sets
// `written`.
template <typename M>
std::size_t fast_run(const std::uint8_t* in, std::size_t in_len, char* out, std::size_t out_len,
                     std::size_t& written) {
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < in_len && out_len - o >= kStepRoom) {
    if (is_ascii(in[i])) {
      const std::size_t run = copy_ascii(in + i, std::min(in_len - i, out_len - o), out + o);
      i += run;
      o += run;
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t used = M::decode_whole(in + i, in_len - i, cp);
    if (used == 0) break;
    o += put_code_point(out + o, cp);
    i += used;
  }
  written = o;
  return i;
}

// Decodes `input` into `output` with decoder M until the input and the
// queue are used up or the output has less than kStepRoom bytes of room.
template <typename M>
Progress drive(State& state, std::string_view input, std::span<char> output) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
  const std::size_t in_len = input.size();
  const std::size_t out_len = output.size();
  Emitter emit{output.data()};
  std::size_t i = 0;
  while (out_len - emit.written >= kStepRoom) {
    std::uint8_t byte;
    if (state.queued != 0) {
      byte = state.pop();
    } else {
      if (i == in_len) break;
      if constexpr (M::kFastPath) {
        if (M::initial(state)) {
          std::size_t written = 0;
          const std::size_t used =
              fast_run<M>(in + i, in_len - i, emit.out + emit.written, out_len - emit.written, written);
          i += used;
          emit.written += written;
          if (used > 0) continue;
        }
      }
      byte = in[i++];
    }
    M::step(state, byte, emit);
  }
  return {i, emit.written};
}

// The room the end of input needs: the queue (four steps) and the end's
// own results.
inline constexpr std::size_t kFinishRoom = 64;

// Reads the queue and ends the input with decoder M; the state is initial
// afterwards. `output` must hold kFinishRoom bytes.
template <typename M>
std::size_t finish(State& state, std::span<char> output) {
  if (output.size() < kFinishRoom) platform::fatal_internal_error("decoder: no room to end the input");
  Emitter emit{output.data()};
  for (;;) {
    while (state.queued != 0) M::step(state, state.pop(), emit);
    if (M::end(state, emit)) break;
  }
  return emit.written;
}

}  // namespace zk::searcher::encoding::machine
