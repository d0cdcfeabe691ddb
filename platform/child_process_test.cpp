// Child processes started with `sh`: output and standard error through their
// pipes, exit codes and deaths by signal, the three kinds of standard input,
// default signal dispositions whatever this process ignores, descriptors
// that do not leak into children, the end of children no longer wanted, and
// the executable-file test.
#include "platform/child_process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/descriptor.h"
#include "platform/metadata.h"

namespace zk::platform {
namespace {

ChildCommand shell(std::string script) {
  ChildCommand command;
  command.program = "/bin/sh";
  command.arguments = {"-c", std::move(script)};
  return command;
}

struct Ran {
  std::string out;
  std::string err;
  ExitStatus status;
};

Ran run(const ChildCommand& command) {
  auto child = spawn_piped(command);
  EXPECT_TRUE(child.ok()) << (child.ok() ? "" : child.error().display());
  Ran ran;
  if (!child.ok()) return ran;
  EXPECT_TRUE(child.value().stdout_pipe.read_to_end(ran.out).ok());
  EXPECT_TRUE(child.value().stderr_pipe.read_to_end(ran.err).ok());
  auto status = child.value().wait();
  EXPECT_TRUE(status.ok());
  if (status.ok()) ran.status = status.value();
  return ran;
}

std::string temporary_path(const char* stem) {
  return std::string("/tmp/zk-child-process-test-") + stem + "-" + std::to_string(::getpid());
}

TEST(ChildProcess, ExitCodesAndStreams) {
  struct Case {
    const char* script;
    std::string out;
    std::string err;
    std::optional<int> code;
    std::optional<int> signal;
  } cases[] = {
      {"exit 0", "", "", 0, std::nullopt},
      {"echo out; echo err >&2; exit 3", "out\n", "err\n", 3, std::nullopt},
      {"printf 'a\\0b'", std::string("a\0b", 3), "", 0, std::nullopt},
      {"kill -TERM $$", "", "", std::nullopt, SIGTERM},
  };
  for (const Case& c : cases) {
    Ran ran = run(shell(c.script));
    EXPECT_EQ(ran.out, c.out) << c.script;
    EXPECT_EQ(ran.err, c.err) << c.script;
    EXPECT_EQ(ran.status.code, c.code) << c.script;
    EXPECT_EQ(ran.status.signal, c.signal) << c.script;
    EXPECT_EQ(ran.status.success(), c.code == 0) << c.script;
  }
}

TEST(ChildProcess, MissingProgramFailsToStart) {
  ChildCommand command;
  command.program = "/nonexistent/zk-no-such-program";
  auto child = spawn_piped(command);
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error().kind(), IoErrorKind::NotFound) << child.error().display();
}

TEST(ChildProcess, StandardInputKinds) {
  const std::string path = temporary_path("stdin");
  std::ofstream(path) << "from the file\n";
  ChildCommand from_file = shell("cat");
  from_file.stdin_source = ChildStdin::File;
  auto file = File::open_read_only(path);
  ASSERT_TRUE(file.ok());
  from_file.stdin_file = std::move(file).value();
  EXPECT_EQ(run(from_file).out, "from the file\n");
  std::remove(path.c_str());

  ChildCommand from_null = shell("cat; echo end");
  from_null.stdin_source = ChildStdin::Null;
  EXPECT_EQ(run(from_null).out, "end\n");
}

TEST(ChildProcess, SignalsStartAtTheirDefaults) {
  // This process ignores SIGPIPE and blocks SIGTERM; the child must not.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous = {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  sigset_t term;
  sigset_t previous_mask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &previous_mask), 0);

  // The child's own masks, from the kernel: no ordinary signal ignored or
  // blocked (the C library keeps two real-time signals for itself).
  ChildCommand status_reader;
  status_reader.program = "/bin/grep";
  status_reader.arguments = {"-E", "^(SigIgn|SigBlk)", "/proc/self/status"};
  Ran ran = run(status_reader);
  for (const char* field : {"SigIgn:\t", "SigBlk:\t"}) {
    const std::size_t at = ran.out.find(field);
    ASSERT_NE(at, std::string::npos) << ran.out;
    const unsigned long long mask = std::stoull(ran.out.substr(at + 8, 16), nullptr, 16);
    EXPECT_EQ(mask & 0x7FFFFFFFull, 0u) << field << "in " << ran.out;
  }

  // A child writing into a closed pipe dies of SIGPIPE instead of failing
  // with "Broken pipe".
  auto child = spawn_piped(shell("while :; do echo y; done"));
  ASSERT_TRUE(child.ok());
  char byte[1];
  ASSERT_TRUE(child.value().stdout_pipe.read(byte).ok());
  child.value().stdout_pipe.close();
  auto status = child.value().wait();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value().signal, SIGPIPE) << status.value().display();
  std::string err;
  EXPECT_TRUE(child.value().stderr_pipe.read_to_end(err).ok());
  EXPECT_EQ(err, "");

  ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
}

TEST(ChildProcess, OnlyTheStandardDescriptorsReachTheChild) {
  auto extra = make_pipe();
  ASSERT_TRUE(extra.ok());
  // The child lists its open descriptors; the listing's own directory is
  // the only one past the standard three.
  ChildCommand lister;
  lister.program = "/bin/ls";
  lister.arguments = {"/proc/self/fd"};
  Ran ran = run(lister);
  EXPECT_EQ(ran.out, "0\n1\n2\n3\n");
  close_descriptor(extra.value().read_end);
  close_descriptor(extra.value().write_end);
}

TEST(ChildProcess, TerminateEndsAChildWithinItsGrace) {
  using std::chrono::milliseconds;
  constexpr milliseconds kGrace{300};
  struct Row {
    const char* name;
    const char* script;
    std::optional<int> code;
    std::optional<int> signal;
    bool outlives_grace;
  };
  const Row rows[] = {
      // Reaped as it is: no signal reaches a child that has exited.
      {"exited already", "echo ready; exec >&-; exit 3", 3, std::nullopt, false},
      {"ended by SIGTERM", "echo ready; exec >&-; sleep 30", std::nullopt, SIGTERM, false},
      {"ignores SIGTERM, ended by SIGKILL", "trap '' TERM; echo ready; exec >&-; while :; do sleep 1; done",
       std::nullopt, SIGKILL, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto child = spawn_piped(shell(row.script));
    ASSERT_TRUE(child.ok());
    std::string out;
    // The end of the output: the script is past its set-up.
    ASSERT_TRUE(child.value().stdout_pipe.read_to_end(out).ok());
    EXPECT_EQ(out, "ready\n");
    if (row.code) std::this_thread::sleep_for(milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    auto ended = child.value().terminate(kGrace);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(ended.ok()) << ended.error().display();
    EXPECT_EQ(ended.value().code, row.code) << ended.value().display();
    EXPECT_EQ(ended.value().signal, row.signal) << ended.value().display();
    EXPECT_EQ(child.value().pid, -1);
    if (row.outlives_grace) {
      EXPECT_GE(took, kGrace);
    }
    EXPECT_LT(took, kGrace + milliseconds(5000));
  }
}

TEST(ChildProcess, ExecutableFiles) {
  const std::string plain = temporary_path("plain");
  const std::string runnable = temporary_path("runnable");
  const std::string link = temporary_path("link");
  std::ofstream(plain) << "x";
  std::ofstream(runnable) << "#!/bin/sh\n";
  ASSERT_EQ(::chmod(runnable.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(runnable.c_str(), link.c_str()), 0);
  EXPECT_FALSE(is_executable_file(plain));
  EXPECT_TRUE(is_executable_file(runnable));
  EXPECT_TRUE(is_executable_file(link));
  EXPECT_FALSE(is_executable_file("/tmp"));
  EXPECT_FALSE(is_executable_file(plain + "-missing"));
  std::remove(plain.c_str());
  std::remove(runnable.c_str());
  std::remove(link.c_str());
}

}  // namespace
}  // namespace zk::platform
