// The logging facade: statements pass exactly at and above the maximum
// level, a passing record reaches the one sink with its fields, and a
// second sink is refused while the first stays.
#include "platform/log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

// Keeps its text in strings of its own, so a test can still read it after the logging statement
// and its temporary message are gone.
struct SeenRecord {
  LogLevel level;
  std::string target;
  std::string message;
  std::optional<std::string> file;
  std::optional<std::uint32_t> line;
};

class RecordingSink final : public LogSink {
 public:
  // Refuses one target whatever the level, which lets a test tell the sink's own refusal from that
  // of the level filter.
  bool is_enabled(const LogMetadata& metadata) const override { return metadata.target != "muted"; }
  void write_record(const LogRecord& record) const override {
    std::optional<std::string> file;
    if (record.file) file = std::string(*record.file);
    records.push_back({record.level, std::string(record.target), std::string(record.message), file, record.line});
  }
  void flush_output() const override {}

  // Mutable because write_record is const yet has to append here.
  mutable std::vector<SeenRecord> records;
};

// Installs the recorder on the first call and returns the same object afterwards. It is static
// because the installed sink stays in place for later tests. They all share its records, so each
// test clears them before it logs.
RecordingSink& sink() {
  static RecordingSink recording;
  static const bool installed = install_log_sink(recording).ok();
  EXPECT_TRUE(installed);
  return recording;
}

TEST(Log, LevelNames) {
  EXPECT_EQ(log_level_name(LogLevel::Error), "ERROR");
  EXPECT_EQ(log_level_name(LogLevel::Warn), "WARN");
  EXPECT_EQ(log_level_name(LogLevel::Info), "INFO");
  EXPECT_EQ(log_level_name(LogLevel::Debug), "DEBUG");
  EXPECT_EQ(log_level_name(LogLevel::Trace), "TRACE");
}

TEST(Log, MaximumLevelFiltersStatements) {
  RecordingSink& recording = sink();
  struct Row {
    LevelFilter filter;
    // The filter Warn, for example, lets Error and Warn through, which makes 2.
    std::size_t passing;  // of Error, Warn, Info, Debug, Trace in that order
  };
  const Row rows[] = {{LevelFilter::Off, 0},  {LevelFilter::Error, 1}, {LevelFilter::Warn, 2},
                      {LevelFilter::Info, 3}, {LevelFilter::Debug, 4}, {LevelFilter::Trace, 5}};
  const LogLevel levels[] = {LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug, LogLevel::Trace};
  for (const Row& row : rows) {
    recording.records.clear();
    set_max_log_level(row.filter);
    EXPECT_EQ(max_log_level(), row.filter);
    int evaluated = 0;
    for (LogLevel level : levels) {
      // The comma expression counts how often the message is built. Under Info both the count and
      // the records must reach 3, so Debug and Trace cost no message.
      ZK_LOG(level, "test", (++evaluated, std::string("m")));
    }
    EXPECT_EQ(recording.records.size(), row.passing) << "filter " << static_cast<int>(row.filter);
    EXPECT_EQ(static_cast<std::size_t>(evaluated), row.passing) << "a disabled statement built its message";
  }
  // The maximum level outlives the test, so it is turned off again here.
  set_max_log_level(LevelFilter::Off);
}

TEST(Log, RecordCarriesItsFieldsAndTheSinkMayRefuseIt) {
  RecordingSink& recording = sink();
  recording.records.clear();
  set_max_log_level(LevelFilter::Warn);
  // Names the line of the statement just below, so the two must stay adjacent.
  const std::uint32_t line = __LINE__ + 1;
  ZK_LOG(LogLevel::Warn, "zk::origin", "closing failed: " + std::to_string(7));
  // Warn passes the level filter, so only the sink's is_enabled keeps this record out.
  ZK_LOG(LogLevel::Warn, "muted", "never");
  // Bypasses the macro, which is how a record can come without a file and line.
  log_record(LogRecord{LogLevel::Error, "direct", "no file", std::nullopt, std::nullopt});
  set_max_log_level(LevelFilter::Off);
  // Two of the three calls are recorded. This must stop the test on failure, because the indexing
  // below relies on both entries.
  ASSERT_EQ(recording.records.size(), 2u);
  EXPECT_EQ(recording.records[0].level, LogLevel::Warn);
  EXPECT_EQ(recording.records[0].target, "zk::origin");
  EXPECT_EQ(recording.records[0].message, "closing failed: 7");
  ASSERT_TRUE(recording.records[0].file.has_value());
  // The path from the root of the tree, whatever path the compiler was given.
  EXPECT_EQ(*recording.records[0].file, "platform/log_test.cpp");
  EXPECT_EQ(recording.records[0].line, line);
  EXPECT_EQ(recording.records[1].target, "direct");
  EXPECT_FALSE(recording.records[1].file.has_value());
  EXPECT_FALSE(recording.records[1].line.has_value());
}

TEST(Log, SecondSinkIsRefused) {
  // Has to come before the attempt below: with no sink installed yet, the local one could be
  // accepted and would then be destroyed at the end of this test.
  RecordingSink& first = sink();
  RecordingSink second;
  auto refused = install_log_sink(second);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(), "a log sink is already installed for this process");
  first.records.clear();
  set_max_log_level(LevelFilter::Error);
  ZK_LOG(LogLevel::Error, "t", "still the first");
  set_max_log_level(LevelFilter::Off);
  EXPECT_EQ(first.records.size(), 1u);
  EXPECT_TRUE(second.records.empty());
}

}  // namespace
}  // namespace zk::platform
