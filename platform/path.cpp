// Canonical paths through the C library's resolver, which allocates the
// result itself, so no length limit of ours applies.
#include "platform/path.h"

#include <cstdlib>
#include <memory>

namespace zk::platform {

Result<std::string, IoError> realpath(std::string_view path) {
  const std::string terminated(path);
  if (terminated.find('\0') != std::string::npos) {
    return make_err(IoError::with_message(IoErrorKind::InvalidData, "file name contained an unexpected NUL byte"));
  }
  // An empty path names nothing (the resolver agrees, with ENOENT).
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(terminated.c_str(), nullptr), &std::free);
  if (resolved == nullptr) return make_err(IoError::last_os_error());
  return std::string(resolved.get());
}

}  // namespace zk::platform
