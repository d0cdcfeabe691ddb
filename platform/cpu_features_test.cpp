/*
 * Checks that querying the features leaves a non-zero word in the process-wide cache, that running
 * detection again gives the same word, and that the feature bits agree with one another and with
 * the two convenience tests.
 */
#include "platform/cpu_features.h"

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

TEST(CpuFeatures, DetectionFillsTheCacheWithANonZeroWord) {
  const std::uint64_t word = cpu_features();
  EXPECT_NE(word, 0u);
  EXPECT_TRUE(word & kFeatureDetected);
  EXPECT_EQ(cached_cpu_features(), word);
  EXPECT_EQ(detect_cpu_features(), word);
}

TEST(CpuFeatures, ImpliedFeaturesAreConsistent) {
  const std::uint64_t word = cpu_features();
#if defined(__x86_64__)
  EXPECT_TRUE(word & kFeatureSse2) << "every 64-bit x86 processor has SSE2";
#endif
  if (word & kFeatureAvx2) {
    EXPECT_TRUE(word & kFeatureAvx) << "AVX2 is reported only with OS-saved AVX state";
  }
  EXPECT_EQ(has_avx2(), (word & kFeatureAvx2) != 0);
  EXPECT_EQ(has_ssse3(), (word & kFeatureSsse3) != 0);
}

}  // namespace
}  // namespace zk::platform
