// The PATH walk over runnable files, and paths made safe as arguments.
#include "cli/program_lookup.h"

#include "platform/child_process.h"
#include "platform/process.h"

namespace zk::cli {

platform::Result<std::string, CommandError> find_program_on_path(std::string_view program) {
  // Decided before PATH is read, so an absolute name works even when PATH is unset.
  if (!program.empty() && program.front() == '/') return std::string(program);
  const std::optional<std::string> path = platform::environment_variable("PATH");
  // Only an unset PATH fails here; an empty one yields a single empty entry, which is skipped, and
  // ends in the "could not find" error.
  if (!path) return platform::make_err(CommandError(platform::IoError::other("system PATH environment variable not found")));
  std::string_view rest = *path;
  for (;;) {
    const std::size_t colon = rest.find(':');
    // After the last colon, `colon` is npos and substr takes all that is left, so the final entry
    // needs no case of its own.
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty()) {
      std::string candidate(entry);
      // The entry is not empty here, as back() requires; "/bin/" and "/bin" both give "/bin/tool".
      if (candidate.back() != '/') candidate += '/';
      candidate += program;
      if (path_is_runnable(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  std::string message(program);
  message += ": could not find executable in PATH";
  return platform::make_err(CommandError(platform::IoError::other(std::move(message))));
}

bool path_is_runnable(std::string_view path) { return platform::is_executable_file(std::string(path)); }

std::string path_as_argument(std::string_view path) {
  if (path.empty() || path.front() != '-') return std::string(path);
  std::string argument("./");
  argument += path;
  return argument;
}

}  // namespace zk::cli
