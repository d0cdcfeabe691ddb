// Processor feature detection.
//
// A process-wide 64-bit feature word, 0 until detection has run. Detection
// reads cpuid and, for AVX2, xgetbv, so that AVX2 is reported only when the
// operating system also saves the AVX register state. The word and its
// detection are safe to race: every thread computes the same value and stores
// it with one relaxed atomic store.
#pragma once

#include <cstdint>

namespace zk::platform {

// Bits of the feature word. kDetected is always set once detection has run,
// so a detected word is never 0.
inline constexpr std::uint64_t kFeatureDetected = std::uint64_t{1} << 0;
inline constexpr std::uint64_t kFeatureSse2 = std::uint64_t{1} << 1;
inline constexpr std::uint64_t kFeatureSsse3 = std::uint64_t{1} << 3;
inline constexpr std::uint64_t kFeaturePopcnt = std::uint64_t{1} << 6;
inline constexpr std::uint64_t kFeatureAvx = std::uint64_t{1} << 14;
inline constexpr std::uint64_t kFeatureAvx2 = std::uint64_t{1} << 15;

// The cached feature word, or 0 when detection has not run yet.
std::uint64_t cached_cpu_features();

// Runs detection, stores the result in the cache and returns it.
std::uint64_t detect_cpu_features();

// The feature word, detecting on first use.
std::uint64_t cpu_features();

// Convenience tests over cpu_features().
bool has_ssse3();
bool has_avx2();

}  // namespace zk::platform
