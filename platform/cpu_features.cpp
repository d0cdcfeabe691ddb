#include "platform/cpu_features.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace zk::platform {
namespace {

// Shared by all threads; written once per process (racing writers store the
// same value).
std::atomic<std::uint64_t> feature_cache{0};

#if defined(__x86_64__) || defined(__i386__)
std::uint64_t read_xcr0() {
  std::uint32_t eax = 0;
  std::uint32_t edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (std::uint64_t{edx} << 32) | eax;
}

std::uint64_t probe() {
  std::uint64_t word = kFeatureDetected;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  const unsigned max_leaf = __get_cpuid_max(0, nullptr);
  if (max_leaf < 1 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    return word;
  }
  if (edx & bit_SSE2) word |= kFeatureSse2;
  if (ecx & bit_SSSE3) word |= kFeatureSsse3;
  if (ecx & bit_POPCNT) word |= kFeaturePopcnt;
  // AVX needs both the instructions and the operating system's saving of the
  // XMM and YMM state (XCR0 bits 1 and 2).
  const bool os_saves_avx = (ecx & bit_OSXSAVE) && (read_xcr0() & 0x6) == 0x6;
  if ((ecx & bit_AVX) && os_saves_avx) {
    word |= kFeatureAvx;
    if (max_leaf >= 7) {
      unsigned eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
      __cpuid_count(7, 0, eax7, ebx7, ecx7, edx7);
      if (ebx7 & bit_AVX2) word |= kFeatureAvx2;
    }
  }
  return word;
}
#else
std::uint64_t probe() { return kFeatureDetected; }
#endif

}  // namespace

std::uint64_t cached_cpu_features() { return feature_cache.load(std::memory_order_relaxed); }

std::uint64_t detect_cpu_features() {
  const std::uint64_t word = probe();
  feature_cache.store(word, std::memory_order_relaxed);
  return word;
}

std::uint64_t cpu_features() {
  const std::uint64_t word = cached_cpu_features();
  return word != 0 ? word : detect_cpu_features();
}

bool has_ssse3() { return (cpu_features() & kFeatureSsse3) != 0; }
bool has_avx2() { return (cpu_features() & kFeatureAvx2) != 0; }

}  // namespace zk::platform
