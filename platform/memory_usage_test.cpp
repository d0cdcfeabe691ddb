// The peak resident size: it grows by what a piece of work touches, and a
// reset never raises it (freed memory may stay resident under a sanitizer's
// allocator, so the size after a reset is not pinned down).
#include "platform/memory_usage.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

TEST(MemoryUsage, ThePeakFollowsTouchedMemoryAndResets) {
  const std::optional<std::uint64_t> start = peak_resident_bytes();
  ASSERT_TRUE(start.has_value());
  constexpr std::size_t kBytes = std::size_t{64} << 20;
  std::uint64_t grown_peak = 0;
  {
    std::unique_ptr<char[]> block(new char[kBytes]);
    for (std::size_t i = 0; i < kBytes; i += 4096) block[i] = static_cast<char>(i);
    const std::optional<std::uint64_t> grown = peak_resident_bytes();
    ASSERT_TRUE(grown.has_value());
    EXPECT_GE(*grown, *start + kBytes / 2) << "64 MiB touched: from " << *start << " to " << *grown;
    grown_peak = *grown;
  }
  if (!reset_peak_resident()) GTEST_SKIP() << "the system refuses to reset the peak";
  const std::optional<std::uint64_t> after = peak_resident_bytes();
  ASSERT_TRUE(after.has_value());
  EXPECT_LE(*after, *grown_peak) << "a reset never raises the peak";
  EXPECT_TRUE(peak_resident_bytes_of_children().has_value());
}

}  // namespace
}  // namespace zk::platform
