// Small helpers shared by the substring finder's components: byte-string
// equality, and the stop for broken internal invariants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/fatal.h"

namespace zk::literal::memmem {

// Whether the n bytes at a equal the n bytes at b. Compares 4 bytes at a
// time while at least 4 remain, then 2, then 1.
inline bool bytes_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  while (n >= 4) {
    std::uint32_t x;
    std::uint32_t y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    if (x != y) return false;
    a += 4;
    b += 4;
    n -= 4;
  }
  if (n >= 2) {
    std::uint16_t x;
    std::uint16_t y;
    std::memcpy(&x, a, 2);
    std::memcpy(&y, b, 2);
    if (x != y) return false;
    a += 2;
    b += 2;
    n -= 2;
  }
  return n == 0 || *a == *b;
}

// Stops the program with a message naming a broken internal invariant.
using platform::fatal_internal_error;

}  // namespace zk::literal::memmem
