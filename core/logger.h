// The program's log sink: every record that passes the facade's maximum
// level becomes one line on standard error, "zk: " and one of three forms
// chosen by which optional fields the record has:
//   no source file:         LEVEL|target: message
//   source file and line:   LEVEL|target|file:line: message
//   source file, no line:   LEVEL|target|file: message
// The line is written under the standard-output lock and then the
// standard-error lock, like every message; a failed write ends the process
// (0 for a broken pipe, 2 otherwise). The sink holds no state and may be
// called from any thread.
#pragma once

#include <optional>
#include <string>

#include "core/flags/low_args.h"
#include "platform/error.h"
#include "platform/log.h"
#include "platform/result.h"

namespace zk::core {

class Logger final : public platform::LogSink {
 public:
  // True for every level and target: the facade's maximum level filters.
  bool is_enabled(const platform::LogMetadata& metadata) const override;
  // Writes "zk: " and the record's form on standard error.
  void write_record(const platform::LogRecord& record) const override;
  // Nothing is held back.
  void flush_output() const override;
};

// The record's form without "zk: " and without the final newline.
std::string format_log_record(const platform::LogRecord& record);

// Installs the process's one Logger as the facade's sink; fails with the
// facade's refusal when a sink is already installed.
platform::Result<void, platform::Error> install_logger();

// The maximum level for the record's logging mode: Warn without one, Debug
// with --debug, Trace with --trace.
platform::LevelFilter level_filter_of(const std::optional<flags::LoggingMode>& logging);

}  // namespace zk::core
