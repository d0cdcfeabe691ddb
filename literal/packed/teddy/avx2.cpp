// The 256-bit Teddy kernels (AVX2), in the chunk loop of the 128-bit kernel
// (see slim128.cpp):
// - slim: 32 haystack bytes per chunk, 8 buckets; the tables hold the same 16
//   entries in both 128-bit lanes and the shifts run across the whole vector.
// - fat: 16 haystack bytes per chunk, copied into both lanes; the low lane is
//   looked up for buckets 0 to 7, the high lane for buckets 8 to 15, and the
//   shifts run within each lane. Candidates are read with the two lanes
//   interleaved, so that they come by position and then by bucket.
#include <immintrin.h>

#include "literal/packed/teddy/generic.h"

namespace zk::literal::packed::teddy {
namespace {

#define ZK_TARGET __attribute__((target("avx2")))

struct Masks256 {
  __m256i lo[4];
  __m256i hi[4];
};

ZK_TARGET inline Masks256 load_masks(const Layout& layout, std::size_t n) {
  Masks256 m;
  for (std::size_t k = 0; k < n; ++k) {
    m.lo[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layout.masks[k].lo.data()));
    m.hi[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layout.masks[k].hi.data()));
  }
  return m;
}

ZK_TARGET inline __m256i lookup(const Masks256& m, std::size_t k, __m256i chunk) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i lo = _mm256_and_si256(chunk, nibble);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), nibble);
  return _mm256_and_si256(_mm256_shuffle_epi8(m.lo[k], lo), _mm256_shuffle_epi8(m.hi[k], hi));
}

// Moves r up by S bytes, filling the bottom with the top S bytes of carry:
// across the whole vector (slim) or within each lane (fat).
template <int S, bool kFat>
ZK_TARGET inline __m256i shift_in(__m256i r, __m256i carry) {
  if constexpr (kFat) {
    return _mm256_alignr_epi8(r, carry, 16 - S);
  } else {
    return _mm256_alignr_epi8(r, _mm256_permute2x128_si256(carry, r, 0x21), 16 - S);
  }
}

template <std::size_t N, bool kFat>
ZK_TARGET inline __m256i candidates(const Masks256& m, __m256i chunk, __m256i (&carry)[3]) {
  __m256i result = lookup(m, N - 1, chunk);
  if constexpr (N >= 2) {
    const __m256i r = lookup(m, N - 2, chunk);
    result = _mm256_and_si256(result, shift_in<1, kFat>(r, carry[N - 2]));
    carry[N - 2] = r;
  }
  if constexpr (N >= 3) {
    const __m256i r = lookup(m, N - 3, chunk);
    result = _mm256_and_si256(result, shift_in<2, kFat>(r, carry[N - 3]));
    carry[N - 3] = r;
  }
  if constexpr (N >= 4) {
    const __m256i r = lookup(m, 0, chunk);
    result = _mm256_and_si256(result, shift_in<3, kFat>(r, carry[0]));
    carry[0] = r;
  }
  return result;
}

template <std::size_t N>
ZK_TARGET inline std::optional<TeddyMatch> verify_slim(const BucketSet& teddy, __m256i c,
                                                       const std::uint8_t* cur,
                                                       const std::uint8_t* end) {
  alignas(32) std::uint64_t words[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), c);
  const std::uint8_t* first = cur - (N - 1);
  for (std::size_t w = 0; w < 4; ++w) {
    if (auto m = verify_word<3, 7>(teddy, words[w], first + 8 * w, end)) return m;
  }
  return std::nullopt;
}

template <std::size_t N>
ZK_TARGET inline std::optional<TeddyMatch> verify_fat(const BucketSet& teddy, __m256i c,
                                                      const std::uint8_t* cur,
                                                      const std::uint8_t* end) {
  // 16-bit units: buckets 0 to 7 of position i in the low byte, 8 to 15 in
  // the high byte.
  const __m128i low_buckets = _mm256_castsi256_si128(c);
  const __m128i high_buckets = _mm256_extracti128_si256(c, 1);
  alignas(32) std::uint64_t words[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(words), _mm_unpacklo_epi8(low_buckets, high_buckets));
  _mm_store_si128(reinterpret_cast<__m128i*>(words + 2),
                  _mm_unpackhi_epi8(low_buckets, high_buckets));
  const std::uint8_t* first = cur - (N - 1);
  for (std::size_t w = 0; w < 4; ++w) {
    if (auto m = verify_word<4, 15>(teddy, words[w], first + 4 * w, end)) return m;
  }
  return std::nullopt;
}

// The chunk at `at`: 32 bytes (slim) or 16 bytes in both lanes (fat).
template <bool kFat>
ZK_TARGET inline __m256i load_chunk(const std::uint8_t* at) {
  if constexpr (kFat) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  } else {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
}

template <std::size_t N, bool kFat>
ZK_TARGET inline std::optional<TeddyMatch> verify(const BucketSet& teddy, __m256i c,
                                                  const std::uint8_t* cur,
                                                  const std::uint8_t* end) {
  if constexpr (kFat) {
    return verify_fat<N>(teddy, c, cur, end);
  } else {
    return verify_slim<N>(teddy, c, cur, end);
  }
}

template <std::size_t N, bool kFat>
ZK_TARGET std::optional<TeddyMatch> find(const Layout& layout, const std::uint8_t* start,
                                         const std::uint8_t* end) {
  constexpr std::size_t kChunk = kFat ? 16 : 32;
  const Masks256 m = load_masks(layout, N);
  const __m256i ones = _mm256_set1_epi8(-1);
  __m256i carry[3] = {ones, ones, ones};
  const std::uint8_t* cur = start + (N - 1);
  const std::uint8_t* last = end - kChunk;
  while (cur <= last) {
    const __m256i c = candidates<N, kFat>(m, load_chunk<kFat>(cur), carry);
    if (!_mm256_testz_si256(c, c)) {
      if (auto match = verify<N, kFat>(layout.teddy, c, cur, end)) return match;
    }
    cur += kChunk;
  }
  if (cur < end) {
    carry[0] = carry[1] = carry[2] = ones;
    const __m256i c = candidates<N, kFat>(m, load_chunk<kFat>(last), carry);
    if (!_mm256_testz_si256(c, c)) return verify<N, kFat>(layout.teddy, c, last, end);
  }
  return std::nullopt;
}

#undef ZK_TARGET

}  // namespace

Kernel slim256_kernel(std::size_t mask_len) {
  static constexpr Kernel kKernels[] = {&find<1, false>, &find<2, false>, &find<3, false>,
                                        &find<4, false>};
  return kKernels[mask_len - 1];
}

Kernel fat256_kernel(std::size_t mask_len) {
  static constexpr Kernel kKernels[] = {&find<1, true>, &find<2, true>, &find<3, true>,
                                        &find<4, true>};
  return kKernels[mask_len - 1];
}

}  // namespace zk::literal::packed::teddy
