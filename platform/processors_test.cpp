// The processor count against the system's own view: at least one processor
// runs this test, and no more are reported than are online.
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <thread>

namespace zk::platform {
namespace {

TEST(Processors, CountIsPositiveAndAtMostTheHardwareThreads) {
  const std::size_t count = processor_count();
  EXPECT_GE(count, 1u);
  const unsigned hardware = std::thread::hardware_concurrency();
  if (hardware != 0) {
    EXPECT_LE(count, hardware) << "hardware threads: " << hardware;
  }
  EXPECT_EQ(processor_count(), count) << "a second call gives the same answer";
}

}  // namespace
}  // namespace zk::platform
