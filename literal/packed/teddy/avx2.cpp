// The 256-bit Teddy kernels (AVX2), in the chunk loop of the 128-bit kernel
// (see slim128.cpp):
// - slim: 32 haystack bytes per chunk, 8 buckets; the tables hold the same 16
//   entries in both 128-bit lanes.
// - fat: 16 haystack bytes per chunk, copied into both lanes; the low lane is
//   looked up for buckets 0 to 7, the high lane for buckets 8 to 15, and the
//   shifts run within each lane.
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

// The chunk at `at`: 32 bytes (slim) or 16 bytes in both lanes (fat).
template <bool kFat>
ZK_TARGET inline __m256i load_chunk(const std::uint8_t* at) {
  if constexpr (kFat) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  } else {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
}

// Byte i of the result: the buckets whose patterns may start at cur + i -
// (N - 1).
//
// Fat: the lookup of mask position k is shifted up by S = N - 1 - k bytes
// within each lane, the S bytes freed at the bottom filled with the top of
// the previous chunk's lookup for k (`carry`, all ones before the first and
// the tail chunk, so that candidates there rest on verification alone).
//
// Slim: a shift across the two lanes would cost a lane permute per mask
// position; instead mask position k is looked up on the 32 bytes starting S
// bytes before cur, which yields the shifted lookup with the freed bytes
// filled from the haystack itself (they lie inside the span). `carry` is not
// used.
template <std::size_t N, bool kFat>
ZK_TARGET inline __m256i candidates(const Masks256& m, const std::uint8_t* cur,
                                    __m256i (&carry)[3]) {
  __m256i result = lookup(m, N - 1, load_chunk<kFat>(cur));
  if constexpr (kFat) {
    const __m256i chunk = load_chunk<kFat>(cur);
    if constexpr (N >= 2) {
      const __m256i r = lookup(m, N - 2, chunk);
      result = _mm256_and_si256(result, _mm256_alignr_epi8(r, carry[N - 2], 15));
      carry[N - 2] = r;
    }
    if constexpr (N >= 3) {
      const __m256i r = lookup(m, N - 3, chunk);
      result = _mm256_and_si256(result, _mm256_alignr_epi8(r, carry[N - 3], 14));
      carry[N - 3] = r;
    }
    if constexpr (N >= 4) {
      const __m256i r = lookup(m, 0, chunk);
      result = _mm256_and_si256(result, _mm256_alignr_epi8(r, carry[0], 13));
      carry[0] = r;
    }
  } else {
    if constexpr (N >= 2)
      result = _mm256_and_si256(result, lookup(m, N - 2, load_chunk<kFat>(cur - 1)));
    if constexpr (N >= 3)
      result = _mm256_and_si256(result, lookup(m, N - 3, load_chunk<kFat>(cur - 2)));
    if constexpr (N >= 4)
      result = _mm256_and_si256(result, lookup(m, 0, load_chunk<kFat>(cur - 3)));
  }
  return result;
}

// One bit per chunk byte with a candidate in any bucket.
template <bool kFat>
ZK_TARGET inline std::uint32_t candidate_positions(__m256i c) {
  if constexpr (kFat) {
    const __m128i any = _mm_or_si128(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1));
    return ~static_cast<std::uint32_t>(
               _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128()))) &
           0xFFFF;
  } else {
    return ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(c, _mm256_setzero_si256())));
  }
}

// Verifies the candidates `c` of the chunk at `cur`, if any.
template <std::size_t N, bool kFat>
ZK_TARGET ZK_ALWAYS_INLINE std::optional<TeddyMatch> verify(const Teddy& teddy, __m256i c,
                                                            const std::uint8_t* cur,
                                                            const std::uint8_t* end) {
  constexpr std::size_t kChunk = kFat ? 16 : 32;
  const std::uint32_t positions = candidate_positions<kFat>(c);
  if (positions == 0) return std::nullopt;
  alignas(32) std::uint8_t bucket_bytes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(bucket_bytes), c);
  const std::uint8_t* first = cur - (N - 1);
  // Word loads at the chunk's candidates must stay inside the span.
  return end - first >= static_cast<std::ptrdiff_t>(kChunk + 7)
             ? verify_chunk<kFat, true>(teddy, positions, bucket_bytes, first, end)
             : verify_chunk<kFat, false>(teddy, positions, bucket_bytes, first, end);
}

// The chunk loop from `cur` while cur <= stop, prefetching ahead when asked.
// Fat chunks are only 16 bytes, so they are taken two at a time with one
// test for both.
template <std::size_t N, bool kFat, bool kPrefetch>
ZK_TARGET ZK_ALWAYS_INLINE std::optional<TeddyMatch> scan(const Masks256& m, const Teddy& teddy,
                                                          const std::uint8_t*& cur,
                                                          const std::uint8_t* stop,
                                                          const std::uint8_t* end,
                                                          __m256i (&carry)[3]) {
  constexpr std::size_t kChunk = kFat ? 16 : 32;
  if constexpr (kFat) {
    for (; cur <= stop && static_cast<std::size_t>(stop - cur) >= kChunk; cur += 2 * kChunk) {
      if constexpr (kPrefetch) {
        _mm_prefetch(reinterpret_cast<const char*>(cur + kPrefetchDistance), _MM_HINT_T0);
      }
      const __m256i first = candidates<N, kFat>(m, cur, carry);
      const __m256i second = candidates<N, kFat>(m, cur + kChunk, carry);
      if (!_mm256_testz_si256(_mm256_or_si256(first, second), _mm256_or_si256(first, second))) {
        if (auto match = verify<N, kFat>(teddy, first, cur, end)) return match;
        if (auto match = verify<N, kFat>(teddy, second, cur + kChunk, end)) return match;
      }
    }
  }
  for (; cur <= stop; cur += kChunk) {
    if constexpr (kPrefetch) {
      _mm_prefetch(reinterpret_cast<const char*>(cur + kPrefetchDistance), _MM_HINT_T0);
    }
    if (auto match = verify<N, kFat>(teddy, candidates<N, kFat>(m, cur, carry), cur, end)) {
      return match;
    }
  }
  return std::nullopt;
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
  // Chunks more than the prefetch distance from the end prefetch ahead.
  if (static_cast<std::size_t>(end - start) > kPrefetchDistance) {
    const std::uint8_t* stop = end - kPrefetchDistance - 1;
    if (auto match = scan<N, kFat, true>(m, layout.teddy, cur, stop, end, carry)) return match;
  }
  if (auto match = scan<N, kFat, false>(m, layout.teddy, cur, last, end, carry)) return match;
  if (cur < end) {
    carry[0] = carry[1] = carry[2] = ones;
    cur = last;
    return scan<N, kFat, false>(m, layout.teddy, cur, last, end, carry);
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
