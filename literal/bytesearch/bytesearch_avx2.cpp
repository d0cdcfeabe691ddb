// The AVX2 byte-search bodies: 32-byte vectors, unrolled four times for one
// needle and twice for two or three; ranges of 16 to 31 bytes run the SSE2
// bodies. Compiled for AVX2 function by function, so the rest of the program
// runs on processors without it.
#include "literal/bytesearch/bytesearch_bodies.h"

#if ZK_BYTESEARCH_HAS_VECTOR_BODIES

#include <immintrin.h>

#include "literal/bytesearch/bytesearch_bytewise.h"

#define ZK_BYTESEARCH_SEARCH_TARGET ZK_BYTESEARCH_AVX2_SEARCH
#define ZK_BYTESEARCH_COUNT_TARGET ZK_BYTESEARCH_AVX2_COUNT
#define ZK_BYTESEARCH_VECTOR_OP ZK_BYTESEARCH_AVX2_SEARCH __attribute__((always_inline)) inline

namespace zk::literal::bytesearch::avx2 {
namespace {

using Vector = __m256i;
inline constexpr std::size_t kWidth = 32;

ZK_BYTESEARCH_VECTOR_OP Vector load_aligned(const std::uint8_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}
ZK_BYTESEARCH_VECTOR_OP Vector load_unaligned(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZK_BYTESEARCH_VECTOR_OP Vector splat(std::uint8_t b) {
  return _mm256_set1_epi8(static_cast<char>(b));
}
ZK_BYTESEARCH_VECTOR_OP Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
ZK_BYTESEARCH_VECTOR_OP Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
ZK_BYTESEARCH_VECTOR_OP std::uint32_t mask(Vector v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

ZK_BYTESEARCH_AVX2_COUNT __attribute__((always_inline)) inline std::uint64_t count_bits(
    std::uint64_t word) {
  return static_cast<std::uint64_t>(__builtin_popcountll(word));
}

}  // namespace

namespace narrow = sse2;

#include "literal/bytesearch/bytesearch_kernels.inc"

}  // namespace zk::literal::bytesearch::avx2

#undef ZK_BYTESEARCH_VECTOR_OP

#endif
