#include "searcher/encoding/utf16.h"

#include <emmintrin.h>

#include "regex/syntax/utf8/utf8.h"

namespace zk::searcher::encoding {
namespace {

// Writes code point `cp` (not a surrogate) as UTF-8.
inline std::size_t put_utf8(char* out, std::uint32_t cp) {
  return regex::syntax::utf8::encode_utf8(static_cast<char32_t>(cp), reinterpret_cast<std::uint8_t*>(out));
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Eight units of 16 input bytes as eight ASCII bytes, when all are ASCII.
template <bool BigEndian>
inline bool ascii_block(const char* in, char* out) {
  __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  if constexpr (BigEndian) {
    units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
  }
  const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
  return true;
}

template <bool BigEndian>
std::size_t ascii_run(const char* in, std::size_t in_len, char* out, std::size_t out_len, std::size_t& consumed) {
  std::size_t i = 0;
  std::size_t o = 0;
  while (i + 16 <= in_len && o + 8 <= out_len && ascii_block<BigEndian>(in + i, out + o)) {
    i += 16;
    o += 8;
  }
  consumed = i;
  return o;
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
    if (!has_lead_byte_ && lead_surrogate_ == 0 && in_len - i >= 16) {
      std::size_t used = 0;
      o += big_endian_ ? ascii_run<true>(in + i, in_len - i, out + o, out_len - o, used)
                       : ascii_run<false>(in + i, in_len - i, out + o, out_len - o, used);
      i += used;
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
