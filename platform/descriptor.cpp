// File-descriptor writes, pipes and the broken-pipe signal over
// POSIX calls.
#include "platform/descriptor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zk::platform {

Result<std::size_t, IoError> write_to_descriptor(int descriptor, std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written >= 0) return static_cast<std::size_t>(written);
    // EINTR means the signal came before any byte was taken, so repeating the call duplicates
    // nothing. An interruption after some bytes shows up as a short count instead.
    if (errno != EINTR) return make_err(IoError::last_os_error());
  }
}

Result<void, IoError> write_all_to_descriptor(int descriptor, std::span<const std::uint8_t> bytes) {
  // An empty span succeeds without a system call. On an error, bytes accepted in earlier rounds
  // stay written and the caller does not learn how many.
  while (!bytes.empty()) {
    auto written = write_to_descriptor(descriptor, bytes);
    if (!written.ok()) return std::move(written).take_error();
    // Without this test, a call that accepts 0 bytes would leave the span unchanged and the loop
    // would never end.
    if (written.value() == 0) {
      return make_err(IoError::with_message(IoErrorKind::WriteZero, "failed to write whole buffer"));
    }
    bytes = bytes.subspan(written.value());
  }
  return {};
}

bool descriptor_is_terminal(int descriptor) { return ::isatty(descriptor) == 1; }

Result<DescriptorKind, IoError> descriptor_kind(int descriptor) {
  struct stat metadata;
  if (::fstat(descriptor, &metadata) != 0) return make_err(IoError::last_os_error());
  switch (metadata.st_mode & S_IFMT) {
    case S_IFREG: return DescriptorKind::Regular;
    case S_IFDIR: return DescriptorKind::Directory;
    case S_IFIFO: return DescriptorKind::Fifo;
    case S_IFSOCK: return DescriptorKind::Socket;
    case S_IFCHR: return DescriptorKind::CharacterDevice;
    case S_IFBLK: return DescriptorKind::BlockDevice;
    case S_IFLNK: return DescriptorKind::SymbolicLink;
    default: return DescriptorKind::Other;
  }
}

Result<PipeDescriptors, IoError> make_pipe() {
  int ends[2];
  // Setting close-on-exec in the creating call leaves no moment in which another thread could fork
  // and exec with the ends still inheritable.
  if (::pipe2(ends, O_CLOEXEC) != 0) return make_err(IoError::last_os_error());
  return PipeDescriptors{ends[0], ends[1]};
}

void close_descriptor(int descriptor) { (void)::close(descriptor); }

// The disposition holds for the whole process and is inherited through exec.
void ignore_broken_pipe_signal() { (void)::signal(SIGPIPE, SIG_IGN); }

}  // namespace zk::platform
