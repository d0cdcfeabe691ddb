// The logger: its three record forms and level names, the levels each
// logging mode lets through, one installation per process, and the line it
// writes on standard error (captured through a pipe).
#include "core/logger.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/testing/capture_stderr.h"

namespace zk::core {
namespace {

using platform::LogLevel;
using platform::LogRecord;

TEST(Logger, Forms) {
  struct Row {
    LogRecord record;
    const char* form;
  };
  const Row rows[] = {
      {{LogLevel::Warn, "kelpcmd::process", "closing failed", "cli/command.cpp", 42},
       "WARN|kelpcmd::process|cli/command.cpp:42: closing failed"},
      {{LogLevel::Error, "t", "no file", std::nullopt, std::nullopt}, "ERROR|t: no file"},
      {{LogLevel::Info, "t", "file only", "a.cpp", std::nullopt}, "INFO|t|a.cpp: file only"},
      {{LogLevel::Debug, "t", "", std::nullopt, 7}, "DEBUG|t: "},
      {{LogLevel::Trace, "", "m: n", "f", 0}, "TRACE||f:0: m: n"},
  };
  for (const Row& row : rows) EXPECT_EQ(format_log_record(row.record), row.form);
}

TEST(Logger, LevelOfEachLoggingMode) {
  EXPECT_EQ(level_filter_of(std::nullopt), platform::LevelFilter::Warn);
  EXPECT_EQ(level_filter_of(flags::LoggingMode::Debug), platform::LevelFilter::Debug);
  EXPECT_EQ(level_filter_of(flags::LoggingMode::Trace), platform::LevelFilter::Trace);
}

using platform::testing::capture_stderr;

// The sink is installed for the whole process, so the first assertion holds only while nothing
// else in the same process has installed one before this test.
TEST(Logger, InstalledOnceAndWritesEachPassingRecordAsOneLine) {
  ASSERT_TRUE(install_logger().ok());
  auto again = install_logger();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(std::move(again).error().context("failed to initialize logger").display(),
            "failed to initialize logger: a log sink is already installed for this process");

  struct Row {
    std::optional<flags::LoggingMode> mode;
    const char* expected;
  };
  const Row rows[] = {
      {std::nullopt, "zk: ERROR|t: e\nzk: WARN|t: w\n"},
      {flags::LoggingMode::Debug, "zk: ERROR|t: e\nzk: WARN|t: w\nzk: INFO|t: i\nzk: DEBUG|t: d\n"},
      {flags::LoggingMode::Trace,
       "zk: ERROR|t: e\nzk: WARN|t: w\nzk: INFO|t: i\nzk: DEBUG|t: d\nzk: TRACE|t: t\n"},
  };
  for (const Row& row : rows) {
    // The level must be set before the records are logged: Logger::is_enabled accepts everything,
    // so this maximum alone decides what is written. With Debug, four of the five records pass and
    // Trace is dropped.
    platform::set_max_log_level(level_filter_of(row.mode));
    const std::string written = capture_stderr([] {
      const std::pair<LogLevel, const char*> records[] = {{LogLevel::Error, "e"}, {LogLevel::Warn, "w"},
                                                          {LogLevel::Info, "i"},  {LogLevel::Debug, "d"},
                                                          {LogLevel::Trace, "t"}};
      for (const auto& [level, message] : records) {
        platform::log_record(LogRecord{level, "t", message, std::nullopt, std::nullopt});
      }
    });
    EXPECT_EQ(written, row.expected) << "mode " << (row.mode ? static_cast<int>(*row.mode) : -1);
  }
  // The maximum level is process-wide and would otherwise stay at Trace, the last row's level, for
  // later tests.
  platform::set_max_log_level(platform::LevelFilter::Off);
}

// The statement runs in a child process, so neither the replaced standard error nor the exit
// touches the test runner. The record goes straight to a Logger, which makes installation and the
// maximum level irrelevant here.
TEST(LoggerDeathTest, RecordOnABrokenPipeEndsWithZero) {
  EXPECT_EXIT(
      {
        platform::ignore_broken_pipe_signal();
        auto pipe = platform::make_pipe();
        if (!pipe.ok()) std::abort();
        ::dup2(pipe.value().write_end, STDERR_FILENO);
        platform::close_descriptor(pipe.value().read_end);
        Logger().write_record(LogRecord{LogLevel::Warn, "t", "lost", std::nullopt, std::nullopt});
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zk::core
