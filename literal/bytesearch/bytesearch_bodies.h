// The bodies behind the byte-search entry points, for the dispatcher and for
// tests that exercise each body directly.
//
// Every body keeps the contract of its entry point in bytesearch.h. The SSE2
// and AVX2 bodies exist on 64-bit x86 only; an AVX2 body may run only where
// the processor and the operating system support AVX2 (the count body also
// needs POPCNT). The portable bodies run anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

// Declares the seven bodies of one family; SEARCH and COUNT are the function
// attributes of its searches and of its count.
#define ZK_BYTESEARCH_DECLARE_BODIES(SEARCH, COUNT)                                            \
  SEARCH const std::uint8_t* memchr_fwd(std::uint8_t needle1, const std::uint8_t* start,      \
                                        const std::uint8_t* end);                             \
  SEARCH const std::uint8_t* memchr2_fwd(std::uint8_t needle1, std::uint8_t needle2,          \
                                         const std::uint8_t* start, const std::uint8_t* end); \
  SEARCH const std::uint8_t* memchr3_fwd(std::uint8_t needle1, std::uint8_t needle2,          \
                                         std::uint8_t needle3, const std::uint8_t* start,     \
                                         const std::uint8_t* end);                            \
  SEARCH const std::uint8_t* memchr_rev(std::uint8_t needle1, const std::uint8_t* start,      \
                                        const std::uint8_t* end);                             \
  SEARCH const std::uint8_t* memchr2_rev(std::uint8_t needle1, std::uint8_t needle2,          \
                                         const std::uint8_t* start, const std::uint8_t* end); \
  SEARCH const std::uint8_t* memchr3_rev(std::uint8_t needle1, std::uint8_t needle2,          \
                                         std::uint8_t needle3, const std::uint8_t* start,     \
                                         const std::uint8_t* end);                            \
  COUNT std::uint64_t memchr_count(std::uint8_t needle1, const std::uint8_t* start,           \
                                   const std::uint8_t* end);

#if defined(__x86_64__)
#define ZK_BYTESEARCH_HAS_VECTOR_BODIES 1
#define ZK_BYTESEARCH_AVX2_SEARCH __attribute__((target("avx2")))
#define ZK_BYTESEARCH_AVX2_COUNT __attribute__((target("avx2,popcnt")))
#else
#define ZK_BYTESEARCH_HAS_VECTOR_BODIES 0
#endif

namespace zk::literal::bytesearch {

// The types of the bodies (and slots) of one, two and three needles and of
// the count.
using Find1 = const std::uint8_t* (*)(std::uint8_t, const std::uint8_t*, const std::uint8_t*);
using Find2 = const std::uint8_t* (*)(std::uint8_t, std::uint8_t, const std::uint8_t*,
                                      const std::uint8_t*);
using Find3 = const std::uint8_t* (*)(std::uint8_t, std::uint8_t, std::uint8_t,
                                      const std::uint8_t*, const std::uint8_t*);
using Count1 = std::uint64_t (*)(std::uint8_t, const std::uint8_t*, const std::uint8_t*);

// Byte-at-a-time bodies for processors without vector bodies.
namespace portable {
ZK_BYTESEARCH_DECLARE_BODIES(, )
}  // namespace portable

#if ZK_BYTESEARCH_HAS_VECTOR_BODIES
// 16-byte vectors; SSE2 is part of every 64-bit x86 processor.
namespace sse2 {
ZK_BYTESEARCH_DECLARE_BODIES(, )
}  // namespace sse2

// 32-byte vectors; ranges of 16 to 31 bytes go to the SSE2 procedure.
namespace avx2 {
ZK_BYTESEARCH_DECLARE_BODIES(ZK_BYTESEARCH_AVX2_SEARCH, ZK_BYTESEARCH_AVX2_COUNT)
}  // namespace avx2
#endif

}  // namespace zk::literal::bytesearch
