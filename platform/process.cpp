// Arguments, environment, host name and exit over POSIX calls.
#include "platform/process.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace zk::platform {
namespace {

std::vector<std::string>& recorded_arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void record_program_arguments(int argc, const char* const* argv) {
  std::vector<std::string>& arguments = recorded_arguments();
  arguments.clear();
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) arguments.emplace_back(argv[i]);
}

const std::vector<std::string>& program_arguments() { return recorded_arguments(); }

std::optional<std::string> environment_variable(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Result<std::string, IoError> host_name() {
  // POSIX allows a truncated name without a terminator; one spare byte that
  // stays NUL makes the end findable either way.
  char buffer[HOST_NAME_MAX + 2] = {};
  if (::gethostname(buffer, HOST_NAME_MAX + 1) != 0) return make_err(IoError::last_os_error());
  return std::string(buffer);
}

void exit_process(int status) { ::_exit(status); }

}  // namespace zk::platform
