// Byte-at-a-time search over short ranges: the path every body takes for
// ranges under 16 bytes, and the whole of the portable body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zk::literal::bytesearch {

// One, two or three needle bytes; equal needles are allowed.
template <int N>
struct NeedleSet {
  std::uint8_t byte[N];

  constexpr bool matches(std::uint8_t b) const {
    for (int i = 0; i < N; ++i) {
      if (b == byte[i]) return true;
    }
    return false;
  }
};

// The first byte of [start, end) that matches, or nullptr.
template <int N>
const std::uint8_t* bytewise_fwd(const NeedleSet<N>& needles, const std::uint8_t* start,
                                 const std::uint8_t* end) {
  for (const std::uint8_t* p = start; p < end; ++p) {
    if (needles.matches(*p)) return p;
  }
  return nullptr;
}

// The last byte of [start, end) that matches, or nullptr.
template <int N>
const std::uint8_t* bytewise_rev(const NeedleSet<N>& needles, const std::uint8_t* start,
                                 const std::uint8_t* end) {
  for (const std::uint8_t* p = end; p > start;) {
    --p;
    if (needles.matches(*p)) return p;
  }
  return nullptr;
}

// The number of bytes of [start, end) equal to needle.
inline std::uint64_t bytewise_count(std::uint8_t needle, const std::uint8_t* start,
                                    const std::uint8_t* end) {
  std::uint64_t count = 0;
  for (const std::uint8_t* p = start; p < end; ++p) count += *p == needle;
  return count;
}

}  // namespace zk::literal::bytesearch
