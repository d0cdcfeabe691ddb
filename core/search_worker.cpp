#include "core/search_worker.h"

#include "platform/debug_text.h"

namespace zk::core {

SearchWorkerBuilder::SearchWorkerBuilder() : decompression_builder_(cli::DecompressionReaderBuilder::with_default_rules()) {
  // The worker closes every child itself, once what its output gave is
  // written out: the wait for a child read to its end comes after that.
  command_builder_.read_stderr_async(true).wait_on_close(true);
  decompression_builder_.command_builder().read_stderr_async(true).wait_on_close(true);
}

platform::Result<void, cli::CommandError> SearchWorkerBuilder::set_preprocessor(
    const std::optional<std::string>& program) {
  if (!program) {
    preprocessor_.reset();
    return {};
  }
  auto found = cli::find_program_on_path(*program);
  if (!found.ok()) return std::move(found).take_error();
  preprocessor_ = std::move(found).value();
  return {};
}

std::string command_debug(const platform::ChildCommand& command) {
  std::string out;
  platform::append_debug_quoted(command.program, out);
  for (const std::string& argument : command.arguments) {
    out += ' ';
    platform::append_debug_quoted(argument, out);
  }
  return out;
}

platform::IoError preprocessor_failed(const platform::ChildCommand& command, const platform::IoError& error) {
  // Only the broken pipe keeps its kind: it is how the caller learns that
  // standard output has gone and the search should end without a word.
  const platform::IoErrorKind kind =
      error.kind() == platform::IoErrorKind::BrokenPipe ? platform::IoErrorKind::BrokenPipe : platform::IoErrorKind::Other;
  return platform::IoError::with_message(
      kind, "preprocessor command failed: '" + command_debug(command) + "': " + error.display());
}

platform::IoError preprocessor_not_started(const platform::ChildCommand& command, const cli::CommandError& error) {
  return platform::IoError::other("preprocessor command could not start: '" + command_debug(command) +
                                  "': " + error.display());
}

}  // namespace zk::core
