// Messages on standard error: the exact line a message becomes, the
// switches gating it, and the end of the process when it cannot be written
// (status 0 on a broken pipe, 2 on any other failure), each checked in a
// child process with standard error replaced.
#include "cli/messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/testing/capture_stderr.h"

namespace zk::cli {
namespace {

using platform::testing::capture_stderr;

TEST(Messages, LinesAndSwitches) {
  set_messages_enabled(true);
  EXPECT_EQ(capture_stderr([] {
              write_message("a: b");
              print_message("shown");
            }),
            "zk: a: b\nzk: shown\n");
  set_messages_enabled(false);
  EXPECT_FALSE(messages_enabled());
  EXPECT_EQ(capture_stderr([] {
              print_message("hidden");
              write_message("always");
            }),
            "zk: always\n");
  set_ignore_messages_enabled(true);
  EXPECT_TRUE(ignore_messages_enabled());
  set_ignore_messages_enabled(false);
  EXPECT_FALSE(ignore_messages_enabled());
  EXPECT_FALSE(errored());
  set_errored();
  set_errored();
  EXPECT_TRUE(errored());
}

// Makes standard error a pipe nobody reads.
void break_stderr() {
  platform::ignore_broken_pipe_signal();
  auto pipe = platform::make_pipe();
  if (!pipe.ok()) std::abort();
  ::dup2(pipe.value().write_end, STDERR_FILENO);
  platform::close_descriptor(pipe.value().read_end);
}

// Makes standard error a device on which every write fails with ENOSPC.
void fill_stderr() {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) std::abort();
  ::dup2(full, STDERR_FILENO);
}

TEST(MessagesDeathTest, FailedWriteEndsTheProcess) {
  EXPECT_EXIT(
      {
        break_stderr();
        write_message("lost");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        fill_stderr();
        write_message("lost");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(2), "");
}

}  // namespace
}  // namespace zk::cli
