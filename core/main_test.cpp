// Program entry inside one process: a fatal parse error is printed as
// "zk: " and its chain with status 2, and a second start in the same
// process finds the logger already installed and says so, without parsing.
#include "core/main.h"

#include <gtest/gtest.h>

#include "cli/messages.h"
#include "platform/process.h"
#include "platform/testing/capture_stderr.h"

namespace zk::core {
namespace {

using platform::testing::capture_stderr;

TEST(Main, FatalErrorsAndASecondStart) {
  const char* argv[] = {"zk", "-i", "--xyzzy", nullptr};
  platform::record_program_arguments(3, argv);
  ExitStatus status = 99;
  EXPECT_EQ(capture_stderr([&] { status = main(); }), "zk: unrecognized flag --xyzzy\n");
  EXPECT_EQ(status, 2u);
  EXPECT_FALSE(cli::messages_enabled()) << "a failed parse must leave the switches as they started";

  const char* version[] = {"zk", "-V", nullptr};
  platform::record_program_arguments(2, version);
  EXPECT_EQ(capture_stderr([&] { status = main(); }),
            "zk: failed to initialize logger: a log sink is already installed for this process\n");
  EXPECT_EQ(status, 2u);
}

}  // namespace
}  // namespace zk::core
