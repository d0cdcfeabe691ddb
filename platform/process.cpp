// Arguments, environment, host name and exit over POSIX calls.
#include "platform/process.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zk::platform {
namespace {

// Shared by the recorder and the reader, and built on first use, so it is ready even during static
// initialisation.
std::vector<std::string>& recorded_arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void record_program_arguments(int argc, const char* const* argv) {
  std::vector<std::string>& arguments = recorded_arguments();
  // A second call replaces the list, and references handed out earlier see the new contents.
  arguments.clear();
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) arguments.emplace_back(argv[i]);
}

const std::vector<std::string>& program_arguments() { return recorded_arguments(); }

std::optional<std::string> environment_variable(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise.
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> user_database_home_directory() {
  std::vector<char> buffer(1024);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    const int code = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit. The buffer doubles from 1024 bytes up to 1 MiB; if that
    // is still too small, the result is none.
    if (code == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (code != 0 || found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] == '\0') return std::nullopt;
    // pw_dir points into the local buffer, so the text is copied before that goes away.
    return std::string(entry.pw_dir);
  }
}

Result<std::string, IoError> host_name() {
  // POSIX allows a truncated name without a terminator; one spare byte that
  // stays NUL makes the end findable either way.
  char buffer[HOST_NAME_MAX + 2] = {};
  if (::gethostname(buffer, HOST_NAME_MAX + 1) != 0) return make_err(IoError::last_os_error());
  return std::string(buffer);
}

// Buffered stdio output is not flushed either, so callers must flush what they want kept.
void exit_process(int status) { ::_exit(status); }

}  // namespace zk::platform
