// Command readers over the platform's piped children: the standard-error
// drains, the close that decides a child's failure, and the error displays.
#include "cli/command_reader.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "cli/trim.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "regex/syntax/unicode/escape.h"
#include "searcher/encoding/lossy_utf8.h"

namespace zk::cli {
namespace {

constexpr std::string_view kDashes =
    "-------------------------------------------------------------------------------";
static_assert(kDashes.size() == 79);

// How long a child closed before its output ended has, after SIGTERM, to
// end before it is killed.
constexpr std::chrono::milliseconds kEndGrace{200};

// The draining thread's work: standard error to its end.
platform::Result<std::string, platform::IoError> drain(platform::PipeReader& pipe) {
  std::string bytes;
  platform::Result<void, platform::IoError> read = pipe.read_to_end(bytes);
  pipe.close();
  if (!read.ok()) return std::move(read).take_error();
  return bytes;
}

}  // namespace

CommandError::CommandError(platform::IoError io) : kind_(CommandErrorKind::Io), io_(std::move(io)) {}

CommandError CommandError::from_stderr(std::string bytes) {
  return CommandError(CommandErrorKind::Stderr, std::nullopt, std::move(bytes));
}

const platform::IoError& CommandError::io_error() const {
  if (!io_) platform::fatal_internal_error("CommandError::io_error called on a standard-error error");
  return *io_;
}

void CommandError::append_display(std::string& out) const {
  if (kind_ == CommandErrorKind::Io) {
    io_->append_display(out);
    return;
  }
  std::string text;
  searcher::encoding::append_utf8_lossy(stderr_, text);
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) {
    out += "<stderr is empty>";
    return;
  }
  out += '\n';
  out += kDashes;
  out += '\n';
  out += trimmed;
  out += '\n';
  out += kDashes;
}

std::string CommandError::display() const {
  std::string out;
  append_display(out);
  return out;
}

void CommandError::append_debug(std::string& out) const {
  out += "CommandError { kind: ";
  if (kind_ == CommandErrorKind::Io) {
    out += "Io(";
    io_->append_debug(out);
  } else {
    out += "Stderr(\"";
    regex::syntax::unicode::escape_bytes_into(stderr_, out);
    out += '"';
  }
  out += ") }";
}

std::string CommandError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

platform::IoError CommandError::into_io_error() && {
  if (kind_ == CommandErrorKind::Io) return std::move(*io_);
  return platform::IoError::carrying(platform::IoErrorKind::Other, std::move(*this));
}

platform::Result<CommandReader, CommandError> CommandReaderBuilder::spawn(const platform::ChildCommand& command) const {
  platform::Result<platform::ChildProcess, platform::IoError> started = platform::spawn_piped(command);
  if (!started.ok()) return platform::make_err(CommandError(std::move(started).error()));
  CommandReader reader;
  reader.wait_on_close_ = wait_on_close_;
  reader.child_ = std::move(started).value();
  platform::PipeReader stderr_pipe = std::move(reader.child_.stderr_pipe);
  if (!read_stderr_async_) {
    reader.stderr_pipe_ = std::move(stderr_pipe);
    return reader;
  }
  reader.drained_ = std::make_shared<CommandReader::DrainResult>();
  try {
    reader.drainer_ = std::thread([pipe = std::move(stderr_pipe), result = reader.drained_]() mutable {
      result->outcome = drain(pipe);
    });
  } catch (const std::system_error&) {
    platform::fatal_internal_error("failed to start the thread that reads a child's standard error");
  }
  return reader;
}

platform::Result<CommandReader, CommandError> CommandReader::spawn_default(const platform::ChildCommand& command) {
  return CommandReaderBuilder().spawn(command);
}

CommandReader& CommandReader::operator=(CommandReader&& other) noexcept {
  if (this != &other) {
    // The value replaced is dropped like any other reader.
    CommandReader dropped(std::move(*this));
    child_ = std::move(other.child_);
    drainer_ = std::move(other.drainer_);
    drained_ = std::move(other.drained_);
    stderr_pipe_ = std::move(other.stderr_pipe_);
    stderr_bytes_ = std::move(other.stderr_bytes_);
    stderr_error_ = std::move(other.stderr_error_);
    at_eof_ = other.at_eof_;
    wait_on_close_ = other.wait_on_close_;
  }
  return *this;
}

CommandReader::~CommandReader() {
  platform::Result<void, platform::IoError> closed = close();
  if (!closed.ok()) ZK_LOG(platform::LogLevel::Warn, "kelpcmd::process", closed.error().display());
  // Only a moved-from or never-started reader can still hold a thread here.
  release_drainer();
}

void CommandReader::release_drainer() {
  if (drainer_.joinable()) drainer_.detach();
}

void CommandReader::take_stderr_chunk() {
  char chunk[8192];
  platform::Result<std::size_t, platform::IoError> n = stderr_pipe_.read(chunk);
  if (!n.ok()) {
    stderr_error_ = std::move(n).error();
    stderr_pipe_.close();
  } else if (n.value() == 0) {
    stderr_pipe_.close();
  } else {
    stderr_bytes_.append(chunk, n.value());
  }
}

platform::Result<std::size_t, platform::IoError> CommandReader::read_watching_stderr(std::span<char> buffer) {
  while (stderr_pipe_.is_open()) {
    platform::Result<platform::ReadyPipes, platform::IoError> ready =
        platform::wait_readable(child_.stdout_pipe.descriptor(), stderr_pipe_.descriptor());
    if (!ready.ok()) return std::move(ready).take_error();
    if (ready.value().second) take_stderr_chunk();
    if (ready.value().first) break;
  }
  return child_.stdout_pipe.read(buffer);
}

platform::Result<std::size_t, platform::IoError> CommandReader::read(std::span<char> buffer) {
  if (!child_.stdout_pipe.is_open() || buffer.empty()) return std::size_t{0};
  platform::Result<std::size_t, platform::IoError> n =
      drained_ ? child_.stdout_pipe.read(buffer) : read_watching_stderr(buffer);
  if (!n.ok() || n.value() > 0) return n;
  at_eof_ = true;
  if (wait_on_close_) return std::size_t{0};
  if (platform::Result<void, platform::IoError> closed = close(); !closed.ok()) {
    return std::move(closed).take_error();
  }
  return std::size_t{0};
}

platform::Result<void, platform::IoError> CommandReader::close() {
  if (!child_.stdout_pipe.is_open()) return {};
  child_.stdout_pipe.close();
  if (!at_eof_) {
    // Closed before its output ended: nothing more of the child is wanted,
    // and it may go on for as long as it likes (asleep, or writing into the
    // closed pipe with SIGPIPE ignored), so it is ended rather than waited
    // for. How it took that is no failure.
    stderr_pipe_.close();
    platform::Result<platform::ExitStatus, platform::IoError> ended = child_.terminate(kEndGrace);
    release_drainer();
    if (!ended.ok()) return std::move(ended).take_error();
    return {};
  }
  // Without a draining thread the rest of standard error is read now, so the
  // child can never wait on a full pipe while we wait for it.
  while (stderr_pipe_.is_open()) take_stderr_chunk();
  platform::Result<platform::ExitStatus, platform::IoError> status = child_.wait();
  if (!status.ok()) {
    release_drainer();
    return std::move(status).take_error();
  }
  if (status.value().success()) {
    release_drainer();
    return {};
  }
  std::string bytes;
  if (drained_) {
    if (!drainer_.joinable()) platform::fatal_internal_error("the thread reading a child's standard error is missing");
    drainer_.join();
    if (!drained_->outcome) platform::fatal_internal_error("the thread reading a child's standard error left no result");
    platform::Result<std::string, platform::IoError> outcome = std::move(*drained_->outcome);
    drained_.reset();
    if (!outcome.ok()) return std::move(outcome).take_error();
    bytes = std::move(outcome).value();
  } else {
    if (stderr_error_) return platform::make_err(std::move(*stderr_error_));
    bytes = std::move(stderr_bytes_);
  }
  return platform::make_err(
      platform::IoError::carrying(platform::IoErrorKind::Other, CommandError::from_stderr(std::move(bytes))));
}

}  // namespace zk::cli
