// The process itself: its argument list, its environment, its host name and
// its end.
//
// The process entry records `argv` once, before anything else runs; from
// then on the list is read-only. On POSIX an argument and an environment
// value are the bytes the kernel handed over, in no particular encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"
#include "platform/result.h"

namespace zk::platform {

// Keeps a copy of the entry's argument list (the program's name first).
// Called once by the process entry, before any other thread exists.
void record_program_arguments(int argc, const char* const* argv);

// The recorded argument list, the program's name first; empty when nothing
// was recorded.
const std::vector<std::string>& program_arguments();

// The value of the environment variable `name` as bytes; none when unset.
std::optional<std::string> environment_variable(std::string_view name);

// The home directory of the effective user from the user database; none when
// the user has no entry or the entry names no directory.
std::optional<std::string> user_database_home_directory();

// The host name the system reports (its bytes, unchecked).
Result<std::string, IoError> host_name();

// Ends the process at once with `status`, running no destructors and no
// exit handlers.
[[noreturn]] void exit_process(int status);

}  // namespace zk::platform
