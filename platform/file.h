// Files opened for reading, and standard input.
//
// A file is opened read-only, close-on-exec and without becoming the
// controlling terminal (POSIX has no share modes, so other processes may
// write, rename or delete it meanwhile). Reads retry when a signal
// interrupts them; any other failure is an IoError from the error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"

namespace zk::platform {

// An open file descriptor, owned: closed when the value is destroyed.
class File {
 public:
  // Opens `path` (a byte string, without NUL bytes) for reading.
  static Result<File, IoError> open_read_only(std::string_view path);
  // Opens `path` for reading only when it is a regular file (links
  // followed): opened without blocking, then checked on the descriptor, so
  // a FIFO or a device is never waited on or read. None for anything else.
  static Result<std::optional<File>, IoError> open_regular_read_only(std::string_view path);

  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Reads up to `buffer.size()` bytes; 0 at the end of the file.
  Result<std::size_t, IoError> read(std::span<char> buffer);
  // The file's length in bytes from its metadata.
  Result<std::uint64_t, IoError> length() const;
  // Closes the file now, reporting a failure; later calls do nothing.
  Result<void, IoError> close();
  // The descriptor, -1 once closed.
  int descriptor() const { return fd_; }

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_;
};

// Standard input, read unbuffered: the line buffer that reads from it is the
// buffer. Reading is not locked; one thread reads standard input at a time.
class StdinReader {
 public:
  // Reads up to `buffer.size()` bytes; 0 at the end of input.
  Result<std::size_t, IoError> read(std::span<char> buffer);
};

// Reads from a descriptor until some bytes arrive, the end, or an error other
// than an interruption.
Result<std::size_t, IoError> read_retrying(int fd, std::span<char> buffer);

static_assert(ByteReader<File>);
static_assert(ByteReader<StdinReader>);

}  // namespace zk::platform
