// Command readers over small `sh` children, with standard error drained by
// a thread and by the reader itself: exit codes and what the failure shows,
// early and double closes (which end children that would run on), a wait
// left to the close, the warning of a dropped reader, children that
// write a megabyte to standard error, and readers on two threads that each
// see the end of their own child's output. A hang is a failure through the
// test's time-out; no time is asserted.
#include "cli/command_reader.h"

#include <signal.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/testing/child_tests.h"
#include "platform/log.h"

namespace zk::cli {
namespace {

using platform::ChildCommand;
using testing::shell;

CommandReader start(const ChildCommand& command, bool async) {
  auto reader = CommandReaderBuilder().read_stderr_async(async).spawn(command);
  if (!reader.ok()) {
    ADD_FAILURE() << "spawn failed: " << reader.error().display();
    std::abort();
  }
  return std::move(reader).value();
}

// Everything the reader yields, and the error of the read that ended it.
struct Drained {
  std::string out;
  std::optional<platform::IoError> error;
};

Drained read_to_end(CommandReader& reader) {
  Drained drained;
  char buffer[4096];
  for (;;) {
    auto n = reader.read(buffer);
    if (!n.ok()) {
      drained.error = std::move(n).error();
      return drained;
    }
    if (n.value() == 0) return drained;
    drained.out.append(buffer, n.value());
  }
}

std::string dashes() { return std::string(79, '-'); }

testing::RecordingSink& log_sink() {
  platform::set_max_log_level(platform::LevelFilter::Warn);
  return testing::recording_log_sink();
}

TEST(CommandReader, ReadToTheEnd) {
  const std::string word_block = "\n" + dashes() + "\nword\n" + dashes();
  struct Case {
    const char* script;
    std::string out;
    // The display of the failure; empty for success.
    std::string failure;
  } cases[] = {
      {"exit 0", "", ""},
      {"echo a; echo b", "a\nb\n", ""},
      {"echo noise >&2; echo out", "out\n", ""},
      {"echo word >&2; exit 1", "", word_block},
      {"echo out; printf '  word\\n\\n' >&2; exit 2", "out\n", word_block},
      {"exit 1", "", "<stderr is empty>"},
      {"printf ' \\n\\t' >&2; exit 1", "", "<stderr is empty>"},
      {"kill -KILL $$", "", "<stderr is empty>"},
      {"printf 'bad \\377 byte' >&2; exit 1", "", "\n" + dashes() + "\nbad \xEF\xBF\xBD byte\n" + dashes()},
  };
  for (bool async : {true, false}) {
    for (const Case& c : cases) {
      CommandReader reader = start(shell(c.script), async);
      Drained drained = read_to_end(reader);
      EXPECT_EQ(drained.out, c.out) << c.script << " async=" << async;
      if (c.failure.empty()) {
        EXPECT_FALSE(drained.error) << c.script << " async=" << async << ": " << drained.error->display();
      } else {
        ASSERT_TRUE(drained.error) << c.script << " async=" << async;
        EXPECT_EQ(drained.error->kind(), platform::IoErrorKind::Other);
        EXPECT_EQ(drained.error->display(), c.failure) << c.script << " async=" << async;
        ASSERT_NE(drained.error->carried_as<CommandError>(), nullptr) << c.script;
        EXPECT_EQ(drained.error->carried_as<CommandError>()->kind(), CommandErrorKind::Stderr);
      }
      // The reader closed itself: reads give 0 and closes succeed.
      char byte[1];
      auto again = reader.read(byte);
      ASSERT_TRUE(again.ok());
      EXPECT_EQ(again.value(), 0u);
      EXPECT_TRUE(reader.close().ok());
    }
  }
}

TEST(CommandReader, ErrorDisplaysAndDebugForms) {
  const CommandError io(platform::IoError::other("no such thing"));
  EXPECT_EQ(io.kind(), CommandErrorKind::Io);
  EXPECT_EQ(io.display(), "no such thing");
  EXPECT_EQ(io.debug(), "CommandError { kind: Io(" + io.io_error().debug() + ") }");
  const CommandError err = CommandError::from_stderr("oops\n\xFF");
  EXPECT_EQ(err.debug(), "CommandError { kind: Stderr(\"oops\\n\\xFF\") }");
  EXPECT_EQ(err.display(), "\n" + dashes() + "\noops\n\xEF\xBF\xBD\n" + dashes());
  EXPECT_EQ(CommandError::from_stderr("").display(), "<stderr is empty>");

  platform::IoError converted = CommandError(io).into_io_error();
  EXPECT_EQ(converted.display(), "no such thing");
  EXPECT_EQ(converted.carried_as<CommandError>(), nullptr);
  platform::IoError carried = CommandError(err).into_io_error();
  EXPECT_EQ(carried.kind(), platform::IoErrorKind::Other);
  EXPECT_EQ(carried.display(), err.display());
  ASSERT_NE(carried.carried_as<CommandError>(), nullptr);
}

TEST(CommandReader, StartFailureIsAnIoError) {
  ChildCommand command;
  command.program = "/nonexistent/zk-missing-program";
  auto reader = CommandReader::spawn_default(command);
  ASSERT_FALSE(reader.ok());
  EXPECT_EQ(reader.error().kind(), CommandErrorKind::Io);
  EXPECT_EQ(reader.error().io_error().kind(), platform::IoErrorKind::NotFound) << reader.error().display();
}

TEST(CommandReader, EarlyCloseSucceedsWhateverTheChildDoes) {
  testing::RecordingSink& sink = log_sink();
  sink.take();
  const char* scripts[] = {
      // Endless output: the child dies of the closed pipe.
      "while :; do echo y; done",
      // A child that reports the closed pipe and fails.
      "trap '' PIPE; while echo y; do :; done; echo 'write error: Broken pipe' >&2; exit 1",
      // Nothing more to write, then a failure with nothing on standard error.
      "head -c 100000 /dev/zero; exit 3",
      // Output, then a long sleep: ended by SIGTERM, not waited for.
      "echo y; sleep 60",
      // Deaf to both the closed pipe and SIGTERM: ended by SIGKILL.
      "trap '' PIPE TERM; while :; do echo y; done",
  };
  for (bool async : {true, false}) {
    for (const char* script : scripts) {
      {
        CommandReader reader = start(shell(script), async);
        char buffer[16];
        auto n = reader.read(buffer);
        ASSERT_TRUE(n.ok()) << script;
        EXPECT_GT(n.value(), 0u) << script;
        auto closed = reader.close();
        EXPECT_TRUE(closed.ok()) << script << " async=" << async << ": " << closed.error().display();
        // The second close does nothing.
        EXPECT_TRUE(reader.close().ok()) << script;
      }
      {
        // Dropped after one read: closed on drop, and nothing is logged.
        CommandReader reader = start(shell(script), async);
        char buffer[16];
        ASSERT_TRUE(reader.read(buffer).ok()) << script;
      }
      EXPECT_EQ(sink.take(), std::vector<std::string>{}) << script << " async=" << async;
    }
  }
}

TEST(CommandReader, WaitOnCloseLeavesTheJudgementToTheClose) {
  for (bool async : {true, false}) {
    for (const char* script : {"echo out; echo word >&2; exit 1", "echo out"}) {
      const bool fails = std::string_view(script).find("exit 1") != std::string_view::npos;
      auto spawned = CommandReaderBuilder().read_stderr_async(async).wait_on_close(true).spawn(shell(script));
      ASSERT_TRUE(spawned.ok());
      CommandReader reader = std::move(spawned).value();
      const Drained drained = read_to_end(reader);
      EXPECT_EQ(drained.out, "out\n") << script;
      EXPECT_FALSE(drained.error.has_value()) << script << ": the end of the output is no failure yet";
      auto closed = reader.close();
      ASSERT_EQ(closed.ok(), !fails) << script << " async=" << async;
      if (fails) {
        EXPECT_EQ(closed.error().display(), "\n" + dashes() + "\nword\n" + dashes()) << script;
      }
      EXPECT_TRUE(reader.close().ok()) << script;
    }
  }
}

TEST(CommandReader, DroppedReaderWhoseCloseFailsLogsAWarning) {
  testing::RecordingSink& sink = log_sink();
  sink.take();
  // With SIGCHLD ignored, the system reaps children itself, so the reader's
  // wait fails (no child to wait for): the close on drop fails.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous = {};
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
  { CommandReader reader = start(shell("exit 0"), true); }
  ::sigaction(SIGCHLD, &previous, nullptr);
  const std::vector<std::string> records = sink.take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("WARN|kelpcmd::process|", 0), 0u) << records[0];
  // The statement's file from the tree's root, and its line.
  const std::string located = "WARN|kelpcmd::process|cli/command_reader.cpp:";
  ASSERT_EQ(records[0].rfind(located, 0), 0u) << records[0];
  const std::size_t digits = records[0].find_first_not_of("0123456789", located.size());
  EXPECT_GT(digits, located.size()) << records[0];
  EXPECT_EQ(records[0].substr(digits, 1), "|") << records[0];
  EXPECT_NE(records[0].find("No child processes"), std::string::npos) << records[0];

  // The warning passes only while warnings are enabled.
  platform::set_max_log_level(platform::LevelFilter::Error);
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
  { CommandReader reader = start(shell("exit 0"), false); }
  ::sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(sink.take(), std::vector<std::string>{});
  platform::set_max_log_level(platform::LevelFilter::Warn);
}

TEST(CommandReader, AMegabyteOnStandardErrorNeverBlocksTheChild) {
  for (bool async : {true, false}) {
    {
      CommandReader reader = start(shell("head -c 1048576 /dev/zero >&2; echo done"), async);
      Drained drained = read_to_end(reader);
      EXPECT_EQ(drained.out, "done\n") << "async=" << async;
      EXPECT_FALSE(drained.error) << "async=" << async;
    }
    {
      CommandReader reader = start(shell("echo start; head -c 1048576 /dev/zero | tr '\\0' x >&2; exit 1"), async);
      Drained drained = read_to_end(reader);
      EXPECT_EQ(drained.out, "start\n");
      ASSERT_TRUE(drained.error) << "async=" << async;
      const CommandError* error = drained.error->carried_as<CommandError>();
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->stderr_bytes(), std::string(1048576, 'x')) << "async=" << async;
    }
    {
      // Closed early while the child is still writing standard error.
      CommandReader reader = start(shell("echo start; head -c 1048576 /dev/zero >&2; exit 1"), async);
      char buffer[4];
      ASSERT_TRUE(reader.read(buffer).ok());
      EXPECT_TRUE(reader.close().ok()) << "async=" << async;
    }
  }
}

TEST(CommandReader, ReadersOnTwoThreadsEachSeeTheirOwnEnd) {
  // One thread keeps starting children that stay alive until the other
  // thread is done; if any of the other thread's pipes leaked into them, a
  // read there would wait for an end that only comes after it: a hang.
  std::atomic<bool> done{false};
  std::vector<CommandReader> held;
  std::thread holder([&] {
    while (!done.load() && held.size() < 48) {
      held.push_back(start(shell("echo s; exec yes"), true));
      char buffer[2];
      ASSERT_TRUE(held.back().read(buffer).ok());
    }
    while (!done.load()) std::this_thread::yield();
  });
  for (int i = 0; i < 200; ++i) {
    CommandReader reader = start(shell("echo " + std::to_string(i)), i % 2 == 0);
    Drained drained = read_to_end(reader);
    EXPECT_EQ(drained.out, std::to_string(i) + "\n");
    EXPECT_FALSE(drained.error);
  }
  done.store(true);
  holder.join();
  for (CommandReader& reader : held) EXPECT_TRUE(reader.close().ok());
}

TEST(CommandReader, StandardInputAsTheCommandSays) {
  CommandReader reader = start(shell("cat; echo end"), true);
  EXPECT_EQ(read_to_end(reader).out, "end\n");
}

}  // namespace
}  // namespace zk::cli
