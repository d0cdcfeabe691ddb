// Child processes over posix_spawn, pipe2, waitpid and kill.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/descriptor.h"

// Starts a child with its output streams on pipes, lets the caller drain them, then reaps it.
// spawn_piped checks the command, makes two pipes, queues the child's signal and descriptor
// set-up, and hands back a ChildProcess that owns the reading ends and the process ID. The caller
// reads through PipeReader, with wait_readable to choose between the two pipes, and finishes with
// wait or terminate. Both set the ID to -1 once the child is reaped, and neither may be called
// after that.
extern char** environ;

namespace zk::platform {
namespace {

// Moves a descriptor that landed on 0, 1 or 2 (possible when this process
// runs with a standard stream closed) above them, so that redirecting the
// child's standard streams never overwrites a pipe end still to be used.
Result<void, IoError> raise_above_standard(int& fd) {
  // With 0 and 1 free, a new pipe may land on them; the ends then move to, say, 3 and 4. On
  // failure `fd` is unchanged and still open, so the caller has to close it.
  if (fd > 2) return {};
  const int raised = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (raised < 0) return make_err(IoError::last_os_error());
  close_descriptor(fd);
  fd = raised;
  return {};
}

// Both ends come back at 3 or above. The caller owns them as plain numbers; on failure both are
// closed here.
Result<PipeDescriptors, IoError> make_child_pipe() {
  auto made = make_pipe();
  if (!made.ok()) return made;
  PipeDescriptors ends = made.value();
  if (auto raised = raise_above_standard(ends.read_end); !raised.ok()) {
    close_descriptor(ends.read_end);
    close_descriptor(ends.write_end);
    return std::move(raised).take_error();
  }
  if (auto raised = raise_above_standard(ends.write_end); !raised.ok()) {
    close_descriptor(ends.read_end);
    close_descriptor(ends.write_end);
    return std::move(raised).take_error();
  }
  return ends;
}

// The spawn attributes and file actions, released on every path.
class SpawnSetup {
 public:
  // Each init is recorded separately, so the destructor destroys only what was really initialised.
  SpawnSetup() {
    attributes_ok_ = ::posix_spawnattr_init(&attributes_) == 0;
    actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
  }
  ~SpawnSetup() {
    if (attributes_ok_) ::posix_spawnattr_destroy(&attributes_);
    if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ready() const { return attributes_ok_ && actions_ok_; }
  posix_spawnattr_t* attributes() { return &attributes_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
  bool attributes_ok_ = false;
  bool actions_ok_ = false;
};

// C calls stop at the first NUL, so a path "a\0b" would reach them as "a" and name a different
// file. Searching the whole string catches this.
bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// How a child ended, from a status `waitpid` filled in.
ExitStatus exit_status_of(int status) {
  // An exit with 3 gives code 3 and no signal; a death by SIGTERM gives the signal and no code, so
  // `success` is false. A status of neither kind leaves both empty.
  ExitStatus exit;
  if (WIFEXITED(status)) {
    exit.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit.signal = WTERMSIG(status);
  }
  return exit;
}

}  // namespace

std::vector<std::string> ChildCommand::argv() const {
  std::vector<std::string> all;
  all.reserve(arguments.size() + 1);
  all.push_back(program);
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken; the self-check keeps a
    // self-move from closing the pipe.
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

PipeReader::~PipeReader() { close(); }

Result<std::size_t, IoError> PipeReader::read(std::span<char> buffer) {
  // A closed or moved-from reader looks like one at the end of input, so read_to_end on it
  // succeeds and appends nothing.
  if (fd_ < 0) return std::size_t{0};
  return read_retrying(fd_, buffer);
}

// Appends by count, so NUL bytes in the output survive. After an error `out` keeps what was read
// before it.
Result<void, IoError> PipeReader::read_to_end(std::string& out) {
  char chunk[8192];
  for (;;) {
    auto n = read(chunk);
    if (!n.ok()) return std::move(n).take_error();
    if (n.value() == 0) return {};
    out.append(chunk, n.value());
  }
}

void PipeReader::close() {
  if (fd_ >= 0) close_descriptor(fd_);
  fd_ = -1;
}

std::string ExitStatus::display() const {
  if (code) return "exit status: " + std::to_string(*code);
  if (signal) return "signal: " + std::to_string(*signal);
  return "exit status: unknown";
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      stdout_pipe(std::move(other.stdout_pipe)),
      stderr_pipe(std::move(other.stderr_pipe)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    pid = std::exchange(other.pid, -1);
    stdout_pipe = std::move(other.stdout_pipe);
    stderr_pipe = std::move(other.stderr_pipe);
  }
  return *this;
}

Result<ExitStatus, IoError> ChildProcess::wait() {
  // The check matters because waitpid takes -1 as "any child" and could reap one that belongs to
  // other code. Drain the pipes before waiting: a child blocked on a full pipe never ends.
  if (pid <= 0) fatal_internal_error("ChildProcess::wait called without a child to wait for");
  int status = 0;
  for (;;) {
    const pid_t waited = ::waitpid(pid, &status, 0);
    if (waited == pid) break;
    if (waited < 0 && errno != EINTR) return make_err(IoError::last_os_error());
  }
  // Once reaped, the ID may be given to another process, so it must not be used again.
  pid = -1;
  return exit_status_of(status);
}

Result<ExitStatus, IoError> ChildProcess::terminate(std::chrono::milliseconds grace) {
  if (pid <= 0) fatal_internal_error("ChildProcess::terminate called without a child to end");
  int status = 0;
  // Polls without blocking: true when the child has been reaped into `status`, false while it
  // still runs.
  const auto reaped = [&]() -> Result<bool, IoError> {
    for (;;) {
      const pid_t waited = ::waitpid(pid, &status, WNOHANG);
      if (waited == pid) return true;
      if (waited == 0) return false;
      if (errno != EINTR) return make_err(IoError::last_os_error());
    }
  };
  const auto finished = [&]() -> Result<ExitStatus, IoError> {
    pid = -1;
    return exit_status_of(status);
  };
  Result<bool, IoError> done = reaped();
  if (!done.ok()) return std::move(done).take_error();
  // A child that had already ended keeps its own exit code and gets no signal.
  if (done.value()) return finished();
  // The child is ours and not yet reaped, so its ID cannot have been reused.
  (void)::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Short pauses first: most children end at once on SIGTERM.
  long pause_ns = 100'000;
  // A grace of zero skips the loop, so SIGKILL follows SIGTERM directly.
  while (std::chrono::steady_clock::now() < deadline) {
    const struct timespec pause = {0, pause_ns};
    ::nanosleep(&pause, nullptr);
    // The pause doubles from 0.1 ms to 6.4 ms; the next step, 12.8 ms, is cut to 10 ms, which
    // bounds how late an exit is noticed.
    pause_ns = pause_ns * 2 > 10'000'000 ? 10'000'000 : pause_ns * 2;
    done = reaped();
    if (!done.ok()) return std::move(done).take_error();
    if (done.value()) return finished();
  }
  (void)::kill(pid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so a blocking wait is enough. A child that ended just
  // before it is still unreaped and reports its own status.
  return wait();
}

Result<ChildProcess, IoError> spawn_piped(const ChildCommand& command) {
  // The command is checked before any pipe exists, so these returns have nothing to release.
  if (has_nul(command.program)) {
    return make_err(IoError::with_message(IoErrorKind::InvalidData, "program name contained an unexpected NUL byte"));
  }
  for (const std::string& argument : command.arguments) {
    if (has_nul(argument)) {
      return make_err(IoError::with_message(IoErrorKind::InvalidData, "argument contained an unexpected NUL byte"));
    }
  }
  int stdin_fd = -1;
  if (command.stdin_source == ChildStdin::File) {
    if (!command.stdin_file || command.stdin_file->descriptor() < 0) {
      fatal_internal_error("spawn_piped: standard input from a file without an open file");
    }
    stdin_fd = command.stdin_file->descriptor();
  }

  auto out = make_child_pipe();
  if (!out.ok()) return std::move(out).take_error();
  auto err = make_child_pipe();
  if (!err.ok()) {
    // The first pipe is still two plain numbers here; from the PipeReader values below on, every
    // return closes the pipes by itself.
    close_descriptor(out.value().read_end);
    close_descriptor(out.value().write_end);
    return std::move(err).take_error();
  }
  PipeReader stdout_reader(out.value().read_end);
  PipeReader stderr_reader(err.value().read_end);
  // The writing ends are the child's only; ours close when the start is done.
  PipeReader stdout_writer(out.value().write_end);
  PipeReader stderr_writer(err.value().write_end);
  PipeReader raised_stdin;
  // A file on 0, 1 or 2 is duplicated to 3 or above, so it never coincides with a target of the
  // redirections below. `raised_stdin` owns the duplicate; the command's own file stays open.
  if (stdin_fd >= 0 && stdin_fd <= 2) {
    const int raised = ::fcntl(stdin_fd, F_DUPFD_CLOEXEC, 3);
    if (raised < 0) return make_err(IoError::last_os_error());
    raised_stdin = PipeReader(raised);
    stdin_fd = raised;
  }

  SpawnSetup setup;
  if (!setup.ready()) return make_err(IoError::last_os_error());
  sigset_t all_signals;
  sigset_t no_signals;
  sigfillset(&all_signals);
  sigemptyset(&no_signals);
  // Ignored signals and the signal mask pass through exec, so both are reset explicitly. `failure`
  // keeps the first error number, and each later step is skipped once it is set.
  int failure = ::posix_spawnattr_setsigdefault(setup.attributes(), &all_signals);
  if (failure == 0) failure = ::posix_spawnattr_setsigmask(setup.attributes(), &no_signals);
  if (failure == 0) {
    // The two sets above take effect only when their flags are set.
    failure = ::posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  if (failure == 0 && command.stdin_source == ChildStdin::Null) {
    failure = ::posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
  }
  // File actions run in the order they are added: the pipe ends and the file sit at 3 or above, so
  // they must be copied onto 0, 1 and 2 before everything from 3 up is closed. Inherit adds no
  // action for 0.
  if (failure == 0 && stdin_fd >= 0) failure = ::posix_spawn_file_actions_adddup2(setup.actions(), stdin_fd, 0);
  if (failure == 0) failure = ::posix_spawn_file_actions_adddup2(setup.actions(), stdout_writer.descriptor(), 1);
  if (failure == 0) failure = ::posix_spawn_file_actions_adddup2(setup.actions(), stderr_writer.descriptor(), 2);
  // Descriptors this process inherited without close-on-exec stop here too.
  if (failure == 0) failure = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
  if (failure != 0) return make_err(IoError::from_os_code(failure));

  // `argv` only points into these strings, so `texts` must live, unchanged, until posix_spawn
  // returns. The array ends with a null pointer: "/bin/sh", "-c", "exit 0", null.
  std::vector<std::string> texts = command.argv();
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  failure = ::posix_spawn(&pid, command.program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  if (failure != 0) return make_err(IoError::from_os_code(failure));

  // On return the writers close this process's writing ends. If one stayed open, reading that pipe
  // would never reach the end of input.
  ChildProcess child;
  child.pid = pid;
  child.stdout_pipe = std::move(stdout_reader);
  child.stderr_pipe = std::move(stderr_reader);
  return child;
}

// poll skips a negative descriptor, so (-1, 7) waits on 7 alone and gives {false, true}. There is
// no timeout: with both at -1 the call would not return by itself.
Result<ReadyPipes, IoError> wait_readable(int first, int second) {
  struct pollfd watched[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(watched, 2, -1);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return make_err(IoError::last_os_error());
  }
  // POLLHUP and POLLERR also mean a read will not block: it returns the end
  // or the error.
  const short readable = POLLIN | POLLHUP | POLLERR;
  return ReadyPipes{first >= 0 && (watched[0].revents & readable) != 0,
                    second >= 0 && (watched[1].revents & readable) != 0};
}

bool is_executable_file(const std::string& path) {
  if (has_nul(path)) return false;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return false;
  // Directories usually carry the execute bit too, so access alone would accept "/tmp".
  if (!S_ISREG(status.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace zk::platform
