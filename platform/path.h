// Paths resolved through the file system.
//
// `realpath` gives the canonical absolute form of a path: every symbolic
// link resolved, no "." or ".." component, no repeated separator. The path
// must exist. Paths are byte strings; the result is whatever bytes the file
// system holds, so it need not be valid UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/result.h"

namespace zk::platform {

// The canonical absolute form of `path` (a byte string without NUL bytes);
// it always starts with "/". Fails with the operating system's error when a
// component is missing or cannot be searched, and with InvalidData for a NUL
// byte in `path`.
Result<std::string, IoError> realpath(std::string_view path);

}  // namespace zk::platform
