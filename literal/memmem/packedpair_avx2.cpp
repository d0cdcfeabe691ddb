// The 32-byte packed-pair bodies, compiled for AVX2 function by function so
// that the rest of the program runs on processors without it.
#include <immintrin.h>

#include "literal/memmem/bytes.h"
#include "literal/memmem/packedpair.h"

#define ZK_PACKEDPAIR_TARGET __attribute__((target("avx2")))

namespace zk::literal::memmem::packedpair::avx2 {
namespace {

using Vector = __m256i;
inline constexpr std::size_t kWidth = 32;

ZK_PACKEDPAIR_TARGET __attribute__((always_inline)) inline Vector splat(std::uint8_t b) {
  return _mm256_set1_epi8(static_cast<char>(b));
}

ZK_PACKEDPAIR_TARGET __attribute__((always_inline)) inline std::uint32_t pair_mask(
    const std::uint8_t* at, std::size_t index1, std::size_t index2, Vector vector1,
    Vector vector2) {
  const Vector chunk1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + index1));
  const Vector chunk2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + index2));
  const Vector both =
      _mm256_and_si256(_mm256_cmpeq_epi8(chunk1, vector1), _mm256_cmpeq_epi8(chunk2, vector2));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
}

}  // namespace

#include "literal/memmem/packedpair_kernels.inc"

}  // namespace zk::literal::memmem::packedpair::avx2
