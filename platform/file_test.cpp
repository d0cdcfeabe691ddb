// Reading files: contents, length, the errors of a missing file and of a
// directory, and reads that a signal interrupts before data arrives.
#include "platform/file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/interrupting_timer.h"
#include "platform/testing/scratch_directory.h"

namespace zk::platform {
namespace {

// Builds a name without creating anything. The process id keeps concurrent runs apart and `name`
// keeps tests apart: with id 42 and no TMPDIR, "contents" gives "/tmp/zk_file_test_42_contents".
std::string temp_path(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/zk_file_test_" + std::to_string(::getpid()) + "_" + name;
}

TEST(File, ReadsTheWholeContentsAndTheLength) {
  const std::string path = temp_path("contents");
  std::string contents(100000, 'x');
  // Every seventh byte cycles through 0 to 250, so the data holds NULs, newlines and bytes above
  // 127. Code that treated it as text or as a C string would change it.
  for (std::size_t i = 0; i < contents.size(); i += 7) contents[i] = static_cast<char>(i % 251);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(path, std::ios::binary) << contents;

  Result<File, IoError> opened = File::open_read_only(path);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  // File cannot be copied, so it is moved out of the result.
  File file = std::move(opened).value();
  EXPECT_EQ(file.length().value(), contents.size());
  std::string read;
  char buffer[4096];
  for (;;) {
    // 100000 bytes need at least 25 reads of 4096: 24 full ones cover 98304, leaving 1696. The
    // read after those returns 0.
    const std::size_t n = file.read(buffer).value();
    if (n == 0) break;
    read.append(buffer, n);
  }
  EXPECT_EQ(read, contents);
  EXPECT_TRUE(file.close().ok());
  EXPECT_TRUE(file.close().ok()) << "a second close does nothing";
  std::remove(path.c_str());
}

TEST(File, MissingFileIsNotFound) {
  Result<File, IoError> opened = File::open_read_only(temp_path("missing"));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(opened.error().display(), "No such file or directory (os error 2)");
}

TEST(File, NameWithNulIsInvalid) {
  Result<File, IoError> opened = File::open_read_only(std::string_view("a\0b", 3));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind(), IoErrorKind::InvalidData);
}

TEST(File, ReadingADirectoryFails) {
  // Opening a directory read-only succeeds; the failure comes from read, as EISDIR, number 21.
  Result<File, IoError> opened = File::open_read_only("/");
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  char buffer[16];
  Result<std::size_t, IoError> read = opened.value().read(buffer);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().display(), "Is a directory (os error 21)");
}

TEST(File, OpensOnlyRegularFilesWithoutWaiting) {
  testing::ScratchDirectory scratch("open_regular");
  ASSERT_TRUE(scratch.write_file("plain", "text"));
  ASSERT_TRUE(scratch.make_symlink(scratch / "plain", "link"));
  // The link is followed to a character device. Reading it would succeed and never reach an end,
  // so the kind check has to refuse it.
  ASSERT_TRUE(scratch.make_symlink("/dev/zero", "device"));
  // Nothing opens this FIFO for writing, so a blocking open would hang the test.
  ASSERT_TRUE(scratch.make_fifo("fifo"));
  ASSERT_TRUE(scratch.make_directory("dir"));
  struct Row {
    const char* name;
    bool opens;
  };
  for (const Row row : {Row{"plain", true}, Row{"link", true}, Row{"device", false}, Row{"fifo", false},
                        Row{"dir", false}}) {
    Result<std::optional<File>, IoError> opened = File::open_regular_read_only(scratch / row.name);
    // Refused kinds must also be successes here; what separates them is the empty optional checked
    // next.
    ASSERT_TRUE(opened.ok()) << row.name << ": " << opened.error().display();
    EXPECT_EQ(opened.value().has_value(), row.opens) << row.name;
    if (row.opens) {
      char buffer[16];
      Result<std::size_t, IoError> read = opened.value()->read(std::span<char>(buffer));
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(std::string(buffer, read.value()), "text") << row.name;
    }
  }
  // A missing path is an error, unlike an entry of the wrong kind.
  EXPECT_FALSE(File::open_regular_read_only(scratch / "missing").ok());
}

TEST(File, InterruptedReadsAreRetried) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Starts as an error so that the check after the block can pass only with the result of the real
  // read.
  Result<std::size_t, IoError> read = make_err(IoError::other("not read"));
  char buffer[16];
  {
    const testing::InterruptingTimer interrupts;
    ASSERT_TRUE(interrupts.installed());
    std::thread writer([&] {
      // The delay leaves the pipe empty at first, so the read below is blocked while the timer's
      // signals arrive.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_EQ(::write(fds[1], "late", 4), 4);
    });
    read = read_retrying(fds[0], buffer);
    // The thread uses `fds` by reference, so it must end before the pipe is closed.
    writer.join();
  }
  ::close(fds[0]);
  ::close(fds[1]);
  ASSERT_TRUE(read.ok()) << read.error().display();
  EXPECT_EQ(std::string(buffer, read.value()), "late");
}

TEST(StdinReader, ReadsStandardInputToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Keeps the real standard input so that it can be put back afterwards.
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  ::close(fds[0]);
  // These 11 bytes fit in the pipe's buffer, so the write returns before anyone reads. Closing the
  // write end next lets the reader see the end.
  ASSERT_EQ(::write(fds[1], "from stdin\n", 11), 11);
  ::close(fds[1]);
  StdinReader reader;
  std::string read;
  // Smaller than the input on purpose: the 11 bytes come as 4, 4 and 3, then 0.
  char buffer[4];
  Result<std::size_t, IoError> n = reader.read(buffer);
  while (n.ok() && n.value() > 0) {
    read.append(buffer, n.value());
    n = reader.read(buffer);
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  // Checked after standard input is restored, because a failing ASSERT returns from the test at
  // once.
  ASSERT_TRUE(n.ok()) << n.error().display();
  EXPECT_EQ(read, "from stdin\n");
}

}  // namespace
}  // namespace zk::platform
