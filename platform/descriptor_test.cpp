// Descriptor writes over pipes: the bytes arrive, a write that a signal
// interrupts before any byte could go is retried, and a pipe without reader
// gives the broken-pipe kind once its signal is ignored.
#include "platform/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/testing/interrupting_timer.h"

namespace zk::platform {
namespace {

// The span borrows the text, so the text must outlive it. The literals passed here last for the
// whole program.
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

// The write starts on a full pipe and blocks, the timer runs while it waits, and a delayed reader
// then makes room. The write must still report its four bytes, and they must arrive once, after
// the filler.
TEST(Descriptor, InterruptedWritesAreRetried) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.ok());
  const PipeDescriptors ends = pipe.value();
  // Fill the pipe so that the next write blocks before any byte can go.
  ASSERT_EQ(::fcntl(ends.write_end, F_SETFL, O_NONBLOCK), 0);
  // Counts what the pipe really took, so the test does not depend on a fixed capacity. The count
  // later tells the reader when to stop and where the late bytes begin.
  std::size_t filled = 0;
  const std::vector<char> chunk(4096, 'f');
  for (;;) {
    const ssize_t n = ::write(ends.write_end, chunk.data(), chunk.size());
    if (n < 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Confirms that the loop ended because the pipe was full and not through some other error.
  ASSERT_EQ(errno, EAGAIN);
  // Blocking mode is restored so that the next write waits for room; in non-blocking mode it would
  // fail at once with EAGAIN.
  ASSERT_EQ(::fcntl(ends.write_end, F_SETFL, 0), 0);

  std::string drained;
  // Starts as an error, so the result cannot pass for a success before the write has assigned it.
  Result<std::size_t, IoError> written = make_err(IoError::other("not written"));
  {
    const testing::InterruptingTimer interrupts;
    ASSERT_TRUE(interrupts.installed());
    std::thread reader([&] {
      // The pause keeps the pipe full for a while, so the writer sits blocked while the timer is
      // active.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      char buffer[65536];
      // The write end stays open until after the join, so no end of file will come and the reader
      // must stop by count. With 65536 bytes of filler it stops at 65540.
      while (drained.size() < filled + 4) {
        const auto n = read_retrying(ends.read_end, buffer);
        if (!n.ok() || n.value() == 0) break;
        drained.append(buffer, n.value());
      }
    });
    written = write_to_descriptor(ends.write_end, bytes_of("late"));
    // The join comes before the descriptors are closed and before this thread reads the drained
    // text, which the reader changes without a lock.
    reader.join();
  }
  close_descriptor(ends.read_end);
  close_descriptor(ends.write_end);
  ASSERT_TRUE(written.ok()) << written.error().debug();
  EXPECT_EQ(written.value(), 4u);
  EXPECT_EQ(drained.size(), filled + 4);
  EXPECT_EQ(drained.substr(filled), "late");
}

TEST(Descriptor, APipeWithoutReaderIsABrokenPipe) {
  // This has to precede the write, since the default action of the signal would end the test
  // process. It stays in force for tests that run later in the same process.
  ignore_broken_pipe_signal();
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.ok());
  // This is the only read end, so closing it leaves the pipe without a reader.
  close_descriptor(pipe.value().read_end);
  const auto written = write_to_descriptor(pipe.value().write_end, bytes_of("x"));
  close_descriptor(pipe.value().write_end);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), IoErrorKind::BrokenPipe) << written.error().debug();
  EXPECT_EQ(written.error().os_code(), EPIPE);
}

TEST(Descriptor, WriteAllDeliversEveryByteThroughShortWrites) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.ok());
  const PipeDescriptors ends = pipe.value();
  // Four times a pipe's usual capacity, so the writer meets a full pipe.
  std::string payload(256 * 1024, '\0');
  // The letters repeat every 26 bytes, and 4096 leaves a remainder of 14, so neighbouring blocks
  // of 4096 bytes differ and a swap of the two would be noticed.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
  std::string drained;
  // The reader must run beside the writer: with nobody draining the pipe, the write would block
  // for good once it was full.
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const auto n = read_retrying(ends.read_end, buffer);
      if (!n.ok() || n.value() == 0) break;
      drained.append(buffer, n.value());
    }
  });
  const auto written = write_all_to_descriptor(ends.write_end, bytes_of(payload));
  // The reader stops at end of file, which comes only when the write end is closed. Joining first
  // would wait forever.
  close_descriptor(ends.write_end);
  reader.join();
  close_descriptor(ends.read_end);
  ASSERT_TRUE(written.ok()) << written.error().debug();
  EXPECT_EQ(drained.size(), payload.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 256 KiB strings.
  EXPECT_TRUE(drained == payload) << "the bytes read differ from the bytes written";
}

TEST(Descriptor, KindsAndTerminals) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe.ok());
  // The process id keeps test processes that run at the same time from sharing the file.
  const std::string path = "/tmp/zk_descriptor_kind_" + std::to_string(::getpid());
  const int file = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  const int directory = ::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  struct Row {
    const char* name;
    int descriptor;
    DescriptorKind kind;
  };
  const Row rows[] = {{"pipe", pipe.value().read_end, DescriptorKind::Fifo},
                      {"regular file", file, DescriptorKind::Regular},
                      {"/dev/null", null, DescriptorKind::CharacterDevice},
                      {"directory", directory, DescriptorKind::Directory}};
  for (const Row& row : rows) {
    const auto kind = descriptor_kind(row.descriptor);
    ASSERT_TRUE(kind.ok()) << row.name << ": " << kind.error().display();
    EXPECT_EQ(kind.value(), row.kind) << row.name;
    EXPECT_FALSE(descriptor_is_terminal(row.descriptor)) << row.name;
  }
  for (int fd : {file, null, directory, pipe.value().read_end, pipe.value().write_end}) close_descriptor(fd);
  ::unlink(path.c_str());
  // -1 is never a valid descriptor, whereas the number of a descriptor just closed could be handed
  // out again.
  EXPECT_FALSE(descriptor_kind(-1).ok()) << "a closed descriptor has no kind";
  EXPECT_FALSE(descriptor_is_terminal(-1));
}

}  // namespace
}  // namespace zk::platform
