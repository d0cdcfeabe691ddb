// Child processes whose standard output and standard error come back through
// pipes, and the wait for their end.
//
// A child is started with `posix_spawn` from a program path used exactly as
// given (no search of PATH: callers resolve names first). It starts with
// every signal at its default disposition and an empty signal mask, whatever
// this process ignores or blocks, so a child writing into a pipe its reader
// has closed ends quietly by SIGPIPE. Every pipe is close-on-exec on our
// side, so a child started by another thread never holds a copy of another
// child's pipe, and the child closes every descriptor past its standard three
// before it runs (also those this process inherited without close-on-exec).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"

namespace zk::platform {

// Where a child's standard input comes from.
enum class ChildStdin : std::uint8_t {
  // This process's own standard input.
  Inherit,
  // The null device: the child reads an immediate end of input.
  Null,
  // An open file the command holds (`ChildCommand::stdin_file`).
  File,
};

// A program to start: its path, its arguments after the program name, and
// its standard input. Move-only when it holds a file.
struct ChildCommand {
  std::string program;
  std::vector<std::string> arguments;
  ChildStdin stdin_source = ChildStdin::Inherit;
  // Read by the child as its standard input when `stdin_source` is File.
  std::optional<File> stdin_file;

  // The command line as program and arguments, for messages and tests.
  std::vector<std::string> argv() const;
};

// The reading end of a pipe, owned: closed when the value is destroyed.
class PipeReader {
 public:
  PipeReader() = default;
  explicit PipeReader(int fd) : fd_(fd) {}
  PipeReader(PipeReader&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  PipeReader& operator=(PipeReader&& other) noexcept;
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader();

  // Reads up to `buffer.size()` bytes; 0 at the end of input (every writer
  // gone). Retries on interruption.
  Result<std::size_t, IoError> read(std::span<char> buffer);
  // Appends everything up to the end of input to `out`.
  Result<void, IoError> read_to_end(std::string& out);
  // Closes the pipe now; later calls do nothing.
  void close();
  bool is_open() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

static_assert(ByteReader<PipeReader>);

// How a child ended: with an exit code, or killed by a signal (which counts
// as an exit other than 0).
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;

  // True for an exit code of 0.
  bool success() const { return code.has_value() && *code == 0; }
  // "exit status: N" or "signal: N".
  std::string display() const;
};

// A started child with its output pipes. The pipes are moved out by the
// owner; the process must be waited for exactly once (`wait`).
struct ChildProcess {
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // The process ID; -1 once waited for or moved from.
  int pid = -1;
  PipeReader stdout_pipe;
  PipeReader stderr_pipe;

  // Waits for the child to end, retrying on interruption.
  Result<ExitStatus, IoError> wait();
  // Ends a child whose output is no longer wanted and reaps it: a child
  // that has already exited is only reaped; otherwise it is sent SIGTERM
  // and, when it is still running `grace` later, SIGKILL. Takes the place
  // of `wait`, so a child that ignores SIGPIPE or SIGTERM never holds the
  // caller for longer than the grace.
  Result<ExitStatus, IoError> terminate(std::chrono::milliseconds grace);
};

// Starts `command` with standard output and standard error each sent into a
// new pipe, and standard input as the command says. A program that cannot be
// run (missing, not executable, ...) fails with the error of the attempt and
// leaves nothing running.
Result<ChildProcess, IoError> spawn_piped(const ChildCommand& command);

// Which of two descriptors can be read without blocking.
struct ReadyPipes {
  bool first = false;
  bool second = false;
};

// Blocks until `first` or `second` (either may be -1, which is ignored) can
// be read without blocking: data, the end of input or an error waits there.
// Retries on interruption.
Result<ReadyPipes, IoError> wait_readable(int first, int second);

// Whether `path` names a regular file, after following links, that this
// process may execute.
bool is_executable_file(const std::string& path);

}  // namespace zk::platform
