#include "searcher/encoding/utf16.h"

#include <emmintrin.h>

#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/machine.h"

namespace zk::searcher::encoding {
namespace {

// Writes code point `cp` (not a surrogate) as UTF-8.
inline std::size_t put_utf8(char* out, std::uint32_t cp) {
  return regex::syntax::utf8::encode_utf8(static_cast<char32_t>(cp), reinterpret_cast<std::uint8_t*>(out));
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Writes the eight units of 16 input bytes to `out` as bytes (only the
// leading ASCII ones are meaningful) and answers how many units lead that
// are ASCII, 0 to 8.
template <bool BigEndian>
inline std::size_t ascii_prefix(const char* in, char* out) {
  __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  if constexpr (BigEndian) {
    units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
  }
  const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
  const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
  if (ascii == 0xFFFF) return 8;
  return static_cast<std::size_t>(__builtin_ctz(~ascii)) / 2;
}

template <bool BigEndian>
inline std::uint16_t load_unit(const char* in) {
  const auto b0 = static_cast<std::uint8_t>(in[0]);
  const auto b1 = static_cast<std::uint8_t>(in[1]);
  return BigEndian ? static_cast<std::uint16_t>((b0 << 8) | b1) : static_cast<std::uint16_t>((b1 << 8) | b0);
}

inline bool is_lead_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_trail_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes whole units while no byte or lead surrogate is pending, the input
// holds a whole unit and the output has room for U+FFFD and one more
// character. Stops at a lead surrogate that ends the input, leaving it
// unconsumed.
template <bool BigEndian>
inline void decode_units(const char* in, std::size_t in_len, char* out, std::size_t out_len, std::size_t& i,
                         std::size_t& o) {
  for (;;) {
    if (in_len - i < 2 || out_len - o < 6) return;
    const std::uint16_t unit = load_unit<BigEndian>(in + i);
    if (unit < 0x80) {
      // Only an ASCII unit tries the vector path, so text without ASCII
      // pays nothing for it.
      if (in_len - i >= 16 && out_len - o >= 8) {
        const std::size_t ascii = ascii_prefix<BigEndian>(in + i, out + o);
        i += 2 * ascii;
        o += ascii;
        continue;
      }
      out[o++] = static_cast<char>(unit);
      i += 2;
      continue;
    }
    if (!is_lead_surrogate(unit) && !is_trail_surrogate(unit)) {
      i += 2;
      o += machine::put_code_point(out + o, unit);
      continue;
    }
    if (is_trail_surrogate(unit)) {
      i += 2;
      o += put_utf8(out + o, kReplacement);
      continue;
    }
    if (in_len - i < 4) return;
    const std::uint16_t next = load_unit<BigEndian>(in + i + 2);
    if (is_trail_surrogate(next)) {
      i += 4;
      o += put_utf8(out + o, 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
    } else {
      // The lead is unpaired; the next unit is decoded afresh.
      i += 2;
      o += put_utf8(out + o, kReplacement);
    }
  }
}

}  // namespace

Utf16Decoder::Progress Utf16Decoder::decode(std::string_view input, std::span<char> output) {
  const char* in = input.data();
  const std::size_t in_len = input.size();
  char* out = output.data();
  const std::size_t out_len = output.size();
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < in_len) {
    if (!has_lead_byte_ && lead_surrogate_ == 0) {
      if (big_endian_) {
        decode_units<true>(in, in_len, out, out_len, i, o);
      } else {
        decode_units<false>(in, in_len, out, out_len, i, o);
      }
      if (i == in_len) break;
    }
    const auto byte = static_cast<std::uint8_t>(in[i]);
    if (!has_lead_byte_) {
      has_lead_byte_ = true;
      lead_byte_ = byte;
      ++i;
      continue;
    }
    // A whole unit writes at most U+FFFD and one more character.
    if (out_len - o < 6) break;
    ++i;
    has_lead_byte_ = false;
    const std::uint16_t unit = big_endian_ ? static_cast<std::uint16_t>((lead_byte_ << 8) | byte)
                                           : static_cast<std::uint16_t>((byte << 8) | lead_byte_);
    if (lead_surrogate_ != 0) {
      const std::uint16_t lead = lead_surrogate_;
      lead_surrogate_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const std::uint32_t cp = 0x10000 + ((static_cast<std::uint32_t>(lead) - 0xD800) << 10) + (unit - 0xDC00);
        o += put_utf8(out + o, cp);
        continue;
      }
      o += put_utf8(out + o, kReplacement);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      o += put_utf8(out + o, kReplacement);
    } else {
      o += put_utf8(out + o, unit);
    }
  }
  return {i, o};
}

std::size_t Utf16Decoder::finish(std::span<char> output) {
  if (!pending()) return 0;
  has_lead_byte_ = false;
  lead_surrogate_ = 0;
  return put_utf8(output.data(), kReplacement);
}

}  // namespace zk::searcher::encoding
