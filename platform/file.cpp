/*
 * Wraps POSIX descriptors in an owning File and sends both file and standard-input reads through
 * one retry loop. An fd_ of -1 marks a File that owns nothing; moving, closing and destruction all
 * test for it, so a descriptor is closed once. System-call failures become an IoError built from
 * errno straight after the call, before another call can overwrite it.
 */
#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::platform {

Result<std::size_t, IoError> read_retrying(int fd, std::span<char> buffer) {
  for (;;) {
    // An empty buffer also gives 0, which callers would take for the end of input.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return make_err(IoError::last_os_error());
  }
}

Result<File, IoError> File::open_read_only(std::string_view path) {
  // The view need not be NUL-terminated, but open needs a C string. An inner NUL would cut the
  // path short: "a\0b" would open "a".
  const std::string terminated(path);
  if (terminated.find('\0') != std::string::npos) {
    return make_err(IoError::with_message(IoErrorKind::InvalidData, "file name contained an unexpected NUL byte"));
  }
  for (;;) {
    const int fd = ::open(terminated.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) return File(fd);
    if (errno != EINTR) return make_err(IoError::last_os_error());
  }
}

Result<std::optional<File>, IoError> File::open_regular_read_only(std::string_view path) {
  const std::string terminated(path);
  if (terminated.find('\0') != std::string::npos) {
    return make_err(IoError::with_message(IoErrorKind::InvalidData, "file name contained an unexpected NUL byte"));
  }
  for (;;) {
    // Without O_NONBLOCK, a FIFO that has no writer would hold up the open before fstat could
    // reject it.
    const int fd = ::open(terminated.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      // Taking ownership before the checks closes the descriptor on each early return. The error
      // value is built before that close runs, so it still holds fstat's errno.
      File file(fd);
      struct stat status;
      if (::fstat(fd, &status) != 0) return make_err(IoError::last_os_error());
      // A path of another kind is a success with an empty optional, so callers can tell it from a
      // failed open.
      if (!S_ISREG(status.st_mode)) return std::optional<File>();
      // Reads of a regular file never block; clearing the flag keeps the
      // descriptor like any other.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return std::optional<File>(std::move(file));
    }
    if (errno != EINTR) return make_err(IoError::last_os_error());
  }
}

File& File::operator=(File&& other) noexcept {
  // On self-assignment the steps below would close the descriptor and then lose it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t, IoError> File::read(std::span<char> buffer) { return read_retrying(fd_, buffer); }

Result<std::uint64_t, IoError> File::length() const {
  struct stat status;
  if (::fstat(fd_, &status) != 0) return make_err(IoError::last_os_error());
  return static_cast<std::uint64_t>(status.st_size);
}

Result<void, IoError> File::close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  fd_ = -1;
  // The descriptor is released even when close reports an error, so it is
  // never closed twice.
  if (::close(fd) != 0 && errno != EINTR) return make_err(IoError::last_os_error());
  return {};
}

Result<std::size_t, IoError> StdinReader::read(std::span<char> buffer) { return read_retrying(STDIN_FILENO, buffer); }

}  // namespace zk::platform
