// What the machine tells the command line: whether standard input may be
// searched without being named, and the host name for hyperlinks.
#pragma once

#include <optional>
#include <string>

namespace zk::cli {

// True when standard input is not a terminal and is a regular file, a FIFO
// or a socket; false for a terminal, for any other kind (a character device
// such as /dev/null, a directory) and when its metadata cannot be read.
bool stdin_is_readable();

// The host name the system reports, when the query succeeds and the name is
// valid UTF-8; none otherwise (the failure is not reported).
std::optional<std::string> system_hostname();

}  // namespace zk::cli
