// Another program's standard output read like a file.
//
// A `CommandReader` starts a child with its standard output and standard
// error piped. The caller reads standard output; when it ends (or, if the
// builder says so, when the caller then closes the reader), the reader
// waits for the child and decides whether the run failed: a child whose
// output was read to the end and that exited other than 0 (a death by signal
// included) fails with what it wrote to standard error. A reader closed
// before the output ended ends the child instead (SIGTERM, then SIGKILL
// after a short grace), reaps it and succeeds whatever the child did, so a
// child that sleeps or ignores the closed pipe never holds the caller.
//
// Standard error is always drained while the child runs, so a child that
// writes much of it never waits on a full pipe: by a thread of its own with
// `read_stderr_async`, otherwise by the reader itself, which watches both
// pipes on each read and reads the rest of standard error before it waits.
// A reader is used by one thread at a time; closing runs at most once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"

namespace zk::cli {

// What a failed child-process operation holds.
enum class CommandErrorKind : std::uint8_t {
  // An I/O error: the start, a read or the wait failed.
  Io,
  // The child failed; these are the bytes it wrote to standard error.
  Stderr,
};

// The error of a child process: an I/O error or the child's standard error.
class CommandError {
 public:
  // An error of kind Io.
  CommandError(platform::IoError io);  // NOLINT: converts like the I/O error it holds
  // An error of kind Stderr holding `bytes`.
  static CommandError from_stderr(std::string bytes);

  CommandErrorKind kind() const { return kind_; }
  // The I/O error of an Io error; stops for a Stderr error.
  const platform::IoError& io_error() const;
  // The bytes of a Stderr error; empty for an Io error.
  const std::string& stderr_bytes() const { return stderr_; }

  // Io: the I/O error's display. Stderr: the bytes as UTF-8 (invalid
  // sequences as U+FFFD) trimmed of white space, between two lines of 79
  // "-" each with a newline before it, or "<stderr is empty>".
  std::string display() const;
  void append_display(std::string& out) const;
  // CommandError { kind: Io(<I/O error's debug form>) } or
  // CommandError { kind: Stderr("<bytes, escaped>") }.
  std::string debug() const;
  void append_debug(std::string& out) const;

  // The I/O error this error stands for: an Io error's own, and for a Stderr
  // error one of kind Other carrying this error (so its display is the
  // standard-error block).
  platform::IoError into_io_error() &&;

 private:
  CommandError(CommandErrorKind kind, std::optional<platform::IoError> io, std::string bytes)
      : kind_(kind), io_(std::move(io)), stderr_(std::move(bytes)) {}
  CommandErrorKind kind_;
  std::optional<platform::IoError> io_;
  std::string stderr_;
};

class CommandReader;

// Starts child processes as command readers.
class CommandReaderBuilder {
 public:
  // With `yes`, every child's standard error is drained by a thread of its
  // own from the moment the child starts; otherwise by the reader's reads.
  CommandReaderBuilder& read_stderr_async(bool yes) {
    read_stderr_async_ = yes;
    return *this;
  }
  bool reads_stderr_async() const { return read_stderr_async_; }

  // With `yes`, the read that meets the end of standard output only returns
  // 0: the wait for the child and the judgement of its end are left to
  // `close`, which the caller must then call, so that it can first write
  // out what it made of the output. Otherwise (the default) that read
  // closes the reader and fails with the close's error.
  CommandReaderBuilder& wait_on_close(bool yes) {
    wait_on_close_ = yes;
    return *this;
  }
  bool waits_on_close() const { return wait_on_close_; }

  // Starts `command` with standard output and standard error piped and its
  // standard input as the command says. A start failure (program missing,
  // not executable, ...) is an Io error and leaves nothing running.
  platform::Result<CommandReader, CommandError> spawn(const platform::ChildCommand& command) const;

 private:
  bool read_stderr_async_ = false;
  bool wait_on_close_ = false;
};

class CommandReader {
 public:
  // `CommandReaderBuilder().spawn(command)`: standard error drained by the
  // reader's own reads.
  static platform::Result<CommandReader, CommandError> spawn_default(const platform::ChildCommand& command);

  CommandReader(CommandReader&&) noexcept = default;
  CommandReader& operator=(CommandReader&& other) noexcept;
  CommandReader(const CommandReader&) = delete;
  CommandReader& operator=(const CommandReader&) = delete;
  // Closes the reader if it is still open; a failed close is logged as a
  // warning (target "kelpcmd::process") and dropped.
  ~CommandReader();

  // Some bytes of the child's standard output. At its end the reader closes,
  // and a failed close is this read's error, unless the builder left the
  // wait to `close`; after the close, 0.
  platform::Result<std::size_t, platform::IoError> read(std::span<char> buffer);

  // Closes standard output and waits for the child, or, when the output
  // has not ended, ends and reaps it. Succeeds when the child exited with 0,
  // or when the reader was closed before the output ended.
  // Otherwise fails with an I/O error of kind Other carrying the CommandError
  // of the child's standard error, or with the I/O error met while waiting
  // or reading standard error. A second close does nothing and succeeds.
  platform::Result<void, platform::IoError> close();

 private:
  friend class CommandReaderBuilder;

  // What the draining thread leaves behind; shared, since a thread left to
  // finish on its own outlives the reader.
  struct DrainResult {
    std::optional<platform::Result<std::string, platform::IoError>> outcome;
  };

  CommandReader() = default;
  // Reads standard error for as long as it has bytes without blocking on it;
  // the reader's own drain when no thread drains.
  platform::Result<std::size_t, platform::IoError> read_watching_stderr(std::span<char> buffer);
  // Reads one chunk of standard error into `stderr_bytes_`, closing the pipe
  // at its end or on an error (which is kept for the close).
  void take_stderr_chunk();
  // Lets a running draining thread finish without us.
  void release_drainer();

  platform::ChildProcess child_;
  // The draining thread and its result, with `read_stderr_async`.
  std::thread drainer_;
  std::shared_ptr<DrainResult> drained_;
  // Without a draining thread: the pipe, what was read of it, and the error
  // that ended its reading.
  platform::PipeReader stderr_pipe_;
  std::string stderr_bytes_;
  std::optional<platform::IoError> stderr_error_;
  bool at_eof_ = false;
  bool wait_on_close_ = false;
};

static_assert(platform::ByteReader<CommandReader>);

}  // namespace zk::cli
