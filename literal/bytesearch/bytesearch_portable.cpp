// The portable byte-search bodies: byte at a time, for builds on processors
// that have no vector bodies of their own.
#include "literal/bytesearch/bytesearch_bodies.h"
#include "literal/bytesearch/bytesearch_bytewise.h"

namespace zk::literal::bytesearch::portable {

// Packs the needles into a NeedleSet and hands the range to the bytewise templates, or straight to
// the bytewise count. Nothing is stored between calls and no processor feature is consulted, so
// the functions can run in any order and on several threads at once. An empty or inverted range
// gives nullptr or 0, because the loops compare the pointers before they read a byte.
const std::uint8_t* memchr_fwd(std::uint8_t needle1, const std::uint8_t* start,
                               const std::uint8_t* end) {
  return bytewise_fwd(NeedleSet<1>{{needle1}}, start, end);
}

const std::uint8_t* memchr2_fwd(std::uint8_t needle1, std::uint8_t needle2,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return bytewise_fwd(NeedleSet<2>{{needle1, needle2}}, start, end);
}

const std::uint8_t* memchr3_fwd(std::uint8_t needle1, std::uint8_t needle2, std::uint8_t needle3,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return bytewise_fwd(NeedleSet<3>{{needle1, needle2, needle3}}, start, end);
}

// The scan starts at end and steps down before it reads, so the byte at end is not touched.
const std::uint8_t* memchr_rev(std::uint8_t needle1, const std::uint8_t* start,
                               const std::uint8_t* end) {
  return bytewise_rev(NeedleSet<1>{{needle1}}, start, end);
}

const std::uint8_t* memchr2_rev(std::uint8_t needle1, std::uint8_t needle2,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return bytewise_rev(NeedleSet<2>{{needle1, needle2}}, start, end);
}

const std::uint8_t* memchr3_rev(std::uint8_t needle1, std::uint8_t needle2, std::uint8_t needle3,
                                const std::uint8_t* start, const std::uint8_t* end) {
  return bytewise_rev(NeedleSet<3>{{needle1, needle2, needle3}}, start, end);
}

// There is no early exit: the whole range is read, and each comparison adds 0 or 1.
std::uint64_t memchr_count(std::uint8_t needle1, const std::uint8_t* start,
                           const std::uint8_t* end) {
  return bytewise_count(needle1, start, end);
}

}  // namespace zk::literal::bytesearch::portable
