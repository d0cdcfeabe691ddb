// Byte search: the first or last of one, two or three byte values in a range,
// and the count of one byte value.
//
// Each entry point calls through a process-wide function slot that, on its
// first call, picks the AVX2 or the SSE2 body from the processor features and
// keeps it. Ranges are half open, [start, end); a range whose start is not
// below its end is empty. Searches return nullptr when no byte matches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zk::literal::bytesearch {

// The first byte equal to needle1, or nullptr.
const std::uint8_t* memchr_fwd(std::uint8_t needle1, const std::uint8_t* start,
                               const std::uint8_t* end);
// The first byte equal to needle1 or needle2, or nullptr.
const std::uint8_t* memchr2_fwd(std::uint8_t needle1, std::uint8_t needle2,
                                const std::uint8_t* start, const std::uint8_t* end);
// The first byte equal to needle1, needle2 or needle3, or nullptr.
const std::uint8_t* memchr3_fwd(std::uint8_t needle1, std::uint8_t needle2, std::uint8_t needle3,
                                const std::uint8_t* start, const std::uint8_t* end);
// The last byte equal to needle1, or nullptr.
const std::uint8_t* memchr_rev(std::uint8_t needle1, const std::uint8_t* start,
                               const std::uint8_t* end);
// The last byte equal to needle1 or needle2, or nullptr.
const std::uint8_t* memchr2_rev(std::uint8_t needle1, std::uint8_t needle2,
                                const std::uint8_t* start, const std::uint8_t* end);
// The last byte equal to needle1, needle2 or needle3, or nullptr.
const std::uint8_t* memchr3_rev(std::uint8_t needle1, std::uint8_t needle2, std::uint8_t needle3,
                                const std::uint8_t* start, const std::uint8_t* end);
// The number of bytes equal to needle1.
std::uint64_t memchr_count(std::uint8_t needle1, const std::uint8_t* start,
                           const std::uint8_t* end);

}  // namespace zk::literal::bytesearch
