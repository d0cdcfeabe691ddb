// The 16-byte packed-pair bodies. SSE2 is part of every 64-bit x86
// processor, so these need no target attribute.
#include <immintrin.h>

#include "literal/memmem/bytes.h"
#include "literal/memmem/packedpair.h"

#define ZK_PACKEDPAIR_TARGET

namespace zk::literal::memmem::packedpair::sse2 {
namespace {

using Vector = __m128i;
inline constexpr std::size_t kWidth = 16;

inline Vector splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }

inline std::uint32_t pair_mask(const std::uint8_t* at, std::size_t index1, std::size_t index2,
                               Vector vector1, Vector vector2) {
  const Vector chunk1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + index1));
  const Vector chunk2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + index2));
  const Vector both =
      _mm_and_si128(_mm_cmpeq_epi8(chunk1, vector1), _mm_cmpeq_epi8(chunk2, vector2));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(both));
}

}  // namespace

#include "literal/memmem/packedpair_kernels.inc"

}  // namespace zk::literal::memmem::packedpair::sse2
