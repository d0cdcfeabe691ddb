// The peak resident size grows by what a piece of work touches, before a
// reset and again after one. (Whether a reset lowers it depends on the
// allocator giving freed memory back, which a sanitizer's does not.)
#include "platform/memory_usage.h"

#include <memory>

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

constexpr std::size_t kBytes = std::size_t{64} << 20;

// A block of kBytes with every page touched.
std::unique_ptr<char[]> touched_block() {
  std::unique_ptr<char[]> block(new char[kBytes]);
  for (std::size_t i = 0; i < kBytes; i += 4096) block[i] = static_cast<char>(i);
  return block;
}

TEST(MemoryUsage, ThePeakFollowsTouchedMemoryBeforeAndAfterAReset) {
  const std::optional<std::uint64_t> start = peak_resident_bytes();
  ASSERT_TRUE(start.has_value());
  const std::unique_ptr<char[]> first = touched_block();
  const std::optional<std::uint64_t> grown = peak_resident_bytes();
  ASSERT_TRUE(grown.has_value());
  EXPECT_GE(*grown, *start + kBytes / 2) << "64 MiB touched: from " << *start << " to " << *grown;
  if (!reset_peak_resident()) GTEST_SKIP() << "the system refuses to reset the peak";
  const std::optional<std::uint64_t> reset = peak_resident_bytes();
  ASSERT_TRUE(reset.has_value());
  const std::unique_ptr<char[]> second = touched_block();
  const std::optional<std::uint64_t> again = peak_resident_bytes();
  ASSERT_TRUE(again.has_value());
  EXPECT_GE(*again, *reset + kBytes / 2) << "64 MiB more touched after a reset: from " << *reset << " to " << *again;
  EXPECT_TRUE(peak_resident_bytes_of_children().has_value());
}

}  // namespace
}  // namespace zk::platform
