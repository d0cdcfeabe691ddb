// Descriptor writes over pipes: the bytes arrive, a write that a signal
// interrupts before any byte could go is retried, and a pipe without reader
// gives the broken-pipe kind once its signal is ignored.
#include "platform/descriptor.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"

namespace zk::platform {
namespace {

void ignore_signal(int) {}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Descriptor, WritesReachThePipe) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.ok()) << pipe.error().display();
  const auto written = write_to_descriptor(pipe.value().write_end, bytes_of("hello"));
  ASSERT_TRUE(written.ok()) << written.error().display();
  EXPECT_EQ(written.value(), 5u);
  char buffer[16];
  const auto read = read_retrying(pipe.value().read_end, buffer);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(std::string(buffer, read.value()), "hello");
  EXPECT_NE(::fcntl(pipe.value().read_end, F_GETFD) & FD_CLOEXEC, 0) << "pipe ends are close-on-exec";
  close_descriptor(pipe.value().read_end);
  close_descriptor(pipe.value().write_end);
}

TEST(Descriptor, InterruptedWritesAreRetried) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.ok());
  const PipeDescriptors ends = pipe.value();
  // Fill the pipe so that the next write blocks before any byte can go.
  ASSERT_EQ(::fcntl(ends.write_end, F_SETFL, O_NONBLOCK), 0);
  std::size_t filled = 0;
  const std::vector<char> chunk(4096, 'f');
  for (;;) {
    const ssize_t n = ::write(ends.write_end, chunk.data(), chunk.size());
    if (n < 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ASSERT_EQ(errno, EAGAIN);
  ASSERT_EQ(::fcntl(ends.write_end, F_SETFL, 0), 0);

  struct sigaction action = {};
  action.sa_handler = ignore_signal;  // no SA_RESTART: the blocked write fails with EINTR
  struct sigaction previous = {};
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
  struct itimerval timer = {};
  timer.it_value.tv_usec = 5000;
  timer.it_interval.tv_usec = 5000;
  ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);
  std::string drained;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char buffer[65536];
    while (drained.size() < filled + 4) {
      const auto n = read_retrying(ends.read_end, buffer);
      if (!n.ok() || n.value() == 0) break;
      drained.append(buffer, n.value());
    }
  });
  const auto written = write_to_descriptor(ends.write_end, bytes_of("late"));
  reader.join();
  timer = {};
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  close_descriptor(ends.read_end);
  close_descriptor(ends.write_end);
  ASSERT_TRUE(written.ok()) << written.error().debug();
  EXPECT_EQ(written.value(), 4u);
  EXPECT_EQ(drained.size(), filled + 4);
  EXPECT_EQ(drained.substr(filled), "late");
}

TEST(Descriptor, APipeWithoutReaderIsABrokenPipe) {
  ignore_broken_pipe_signal();
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.ok());
  close_descriptor(pipe.value().read_end);
  const auto written = write_to_descriptor(pipe.value().write_end, bytes_of("x"));
  close_descriptor(pipe.value().write_end);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), IoErrorKind::BrokenPipe) << written.error().debug();
  EXPECT_EQ(written.error().os_code(), EPIPE);
}

}  // namespace
}  // namespace zk::platform
