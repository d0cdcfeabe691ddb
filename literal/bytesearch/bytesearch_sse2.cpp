// The SSE2 byte-search bodies: 16-byte vectors, unrolled four times for one
// needle and twice for two or three.
#include "literal/bytesearch/bytesearch_bodies.h"

#if ZK_BYTESEARCH_HAS_VECTOR_BODIES

#include <emmintrin.h>

#include "literal/bytesearch/bytesearch_bytewise.h"

#define ZK_BYTESEARCH_SEARCH_TARGET
#define ZK_BYTESEARCH_COUNT_TARGET

namespace zk::literal::bytesearch::sse2 {
namespace {

using Vector = __m128i;
inline constexpr std::size_t kWidth = 16;

inline Vector load_aligned(const std::uint8_t* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
inline Vector load_unaligned(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline Vector splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
inline Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
inline std::uint32_t mask(Vector v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }

// Without POPCNT, which SSE2 processors may lack: a bit-parallel count.
inline std::uint64_t count_bits(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return (word * 0x0101010101010101u) >> 56;
}

}  // namespace

namespace narrow = sse2;

#include "literal/bytesearch/bytesearch_kernels.inc"

}  // namespace zk::literal::bytesearch::sse2

#endif
