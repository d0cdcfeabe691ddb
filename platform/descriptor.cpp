// File-descriptor writes, pipes and the broken-pipe signal over
// POSIX calls.
#include "platform/descriptor.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zk::platform {

Result<std::size_t, IoError> write_to_descriptor(int descriptor, std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written >= 0) return static_cast<std::size_t>(written);
    if (errno != EINTR) return make_err(IoError::last_os_error());
  }
}

Result<PipeDescriptors, IoError> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return make_err(IoError::last_os_error());
  return PipeDescriptors{ends[0], ends[1]};
}

void close_descriptor(int descriptor) { (void)::close(descriptor); }

void ignore_broken_pipe_signal() { (void)::signal(SIGPIPE, SIG_IGN); }

}  // namespace zk::platform
