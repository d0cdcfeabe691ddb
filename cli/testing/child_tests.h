// What the child-process tests share: `sh -c` commands, a PATH set for one
// scope, and a log sink that records what reaches it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/log.h"
#include "platform/testing/environment.h"

namespace zk::cli::testing {

// `/bin/sh -c script`, reading the null device.
inline platform::ChildCommand shell(std::string script) {
  platform::ChildCommand command;
  command.program = "/bin/sh";
  command.arguments = {"-c", std::move(script)};
  command.stdin_source = platform::ChildStdin::Null;
  return command;
}

// Sets PATH (unsets it for none) for one scope and restores it after.
class PathVariable {
 public:
  explicit PathVariable(std::optional<std::string> value) { environment_.set("PATH", std::move(value)); }

 private:
  platform::testing::ScopedEnvironment environment_;
};

// Records each record as "LEVEL|target|file:line|message" (file and line
// empty when none).
class RecordingSink final : public platform::LogSink {
 public:
  bool is_enabled(const platform::LogMetadata&) const override { return true; }
  void write_record(const platform::LogRecord& record) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::string(platform::log_level_name(record.level)) + "|" + std::string(record.target) + "|" +
                       std::string(record.file.value_or("")) + ":" +
                       (record.line ? std::to_string(*record.line) : std::string()) + "|" +
                       std::string(record.message));
  }
  void flush_output() const override {}
  // The records so far, forgetting them.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(records_, {});
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> records_;
};

// The process's one recording sink, installed on first use.
inline RecordingSink& recording_log_sink() {
  static RecordingSink sink;
  static const bool installed = platform::install_log_sink(sink).ok();
  if (!installed) platform::fatal_internal_error("a log sink was installed before the recording one");
  return sink;
}

}  // namespace zk::cli::testing
