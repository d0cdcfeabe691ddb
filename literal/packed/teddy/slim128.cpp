// The slim 128-bit Teddy kernel (SSSE3): 16 haystack bytes per chunk, 8
// buckets, one bit per bucket in each candidate byte.
//
// Chunk loop: the first chunk starts N - 1 bytes into the span so that every
// candidate's first byte lies inside it; the lookups of mask position k are
// shifted up by N - 1 - k bytes, the bytes shifted in coming from the previous
// chunk's lookups (all ones before the first chunk, so those candidates are
// only checked by verification). A tail shorter than a chunk is covered by
// one last chunk ending exactly at the span end.
#include <immintrin.h>

#include "literal/packed/teddy/generic.h"

namespace zk::literal::packed::teddy {
namespace {

#define ZK_TARGET __attribute__((target("ssse3")))

struct Masks128 {
  __m128i lo[4];
  __m128i hi[4];
};

ZK_TARGET inline __m128i lookup(const Masks128& m, std::size_t k, __m128i chunk) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i lo = _mm_and_si128(chunk, nibble);
  const __m128i hi = _mm_and_si128(_mm_srli_epi16(chunk, 4), nibble);
  return _mm_and_si128(_mm_shuffle_epi8(m.lo[k], lo), _mm_shuffle_epi8(m.hi[k], hi));
}

// The lookups of one chunk combined with the carried ones of the previous
// chunk; `carry` is updated. Byte i of the result: the buckets whose patterns
// may start at chunk byte i - (N - 1).
template <std::size_t N>
ZK_TARGET inline __m128i candidates(const Masks128& m, const std::uint8_t* cur,
                                    __m128i (&carry)[3]) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur));
  __m128i result = lookup(m, N - 1, chunk);
  if constexpr (N >= 2) {
    const __m128i r = lookup(m, N - 2, chunk);
    result = _mm_and_si128(result, _mm_alignr_epi8(r, carry[N - 2], 15));
    carry[N - 2] = r;
  }
  if constexpr (N >= 3) {
    const __m128i r = lookup(m, N - 3, chunk);
    result = _mm_and_si128(result, _mm_alignr_epi8(r, carry[N - 3], 14));
    carry[N - 3] = r;
  }
  if constexpr (N >= 4) {
    const __m128i r = lookup(m, 0, chunk);
    result = _mm_and_si128(result, _mm_alignr_epi8(r, carry[0], 13));
    carry[0] = r;
  }
  return result;
}

// One bit per chunk byte with a candidate in any bucket.
ZK_TARGET inline std::uint32_t candidate_positions(__m128i c) {
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128()))) &
         0xFFFF;
}

// The chunk loop from `cur` while cur <= stop, prefetching ahead when asked.
template <std::size_t N, bool kPrefetch>
ZK_TARGET ZK_ALWAYS_INLINE std::optional<TeddyMatch> scan(const Masks128& m, const Teddy& teddy,
                                                          const std::uint8_t*& cur,
                                                          const std::uint8_t* stop,
                                                          const std::uint8_t* end,
                                                          __m128i (&carry)[3]) {
  alignas(16) std::uint8_t bucket_bytes[16];
  for (; cur <= stop; cur += 16) {
    if constexpr (kPrefetch) {
      _mm_prefetch(reinterpret_cast<const char*>(cur + kPrefetchDistance), _MM_HINT_T0);
    }
    const __m128i c = candidates<N>(m, cur, carry);
    if (const std::uint32_t positions = candidate_positions(c)) {
      _mm_store_si128(reinterpret_cast<__m128i*>(bucket_bytes), c);
      const std::uint8_t* first = cur - (N - 1);
      // Word loads at the chunk's candidates must stay inside the span.
      auto match = end - first >= 16 + 7
                       ? verify_chunk<false, true>(teddy, positions, bucket_bytes, first, end)
                       : verify_chunk<false, false>(teddy, positions, bucket_bytes, first, end);
      if (match) return match;
    }
  }
  return std::nullopt;
}

template <std::size_t N>
ZK_TARGET std::optional<TeddyMatch> find(const Layout& layout, const std::uint8_t* start,
                                         const std::uint8_t* end) {
  Masks128 m;
  for (std::size_t k = 0; k < N; ++k) {
    m.lo[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layout.masks[k].lo.data()));
    m.hi[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layout.masks[k].hi.data()));
  }
  const __m128i ones = _mm_set1_epi8(-1);
  __m128i carry[3] = {ones, ones, ones};
  const std::uint8_t* cur = start + (N - 1);
  const std::uint8_t* last = end - 16;
  // Chunks more than the prefetch distance from the end prefetch ahead.
  if (static_cast<std::size_t>(end - start) > kPrefetchDistance) {
    const std::uint8_t* stop = end - kPrefetchDistance - 1;
    if (auto match = scan<N, true>(m, layout.teddy, cur, stop, end, carry)) return match;
  }
  if (auto match = scan<N, false>(m, layout.teddy, cur, last, end, carry)) return match;
  if (cur < end) {
    carry[0] = carry[1] = carry[2] = ones;
    cur = last;
    return scan<N, false>(m, layout.teddy, cur, last, end, carry);
  }
  return std::nullopt;
}

#undef ZK_TARGET

}  // namespace

Kernel slim128_kernel(std::size_t mask_len) {
  static constexpr Kernel kKernels[] = {&find<1>, &find<2>, &find<3>, &find<4>};
  return kKernels[mask_len - 1];
}

}  // namespace zk::literal::packed::teddy
