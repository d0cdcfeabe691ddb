/*
 * Turns a log record into text and passes it to the message writer shared with the rest of the
 * program, which supplies the prefix and the final newline.
 */
#include "core/logger.h"

#include "cli/messages.h"

namespace zk::core {

bool Logger::is_enabled(const platform::LogMetadata&) const { return true; }

void Logger::write_record(const platform::LogRecord& record) const { cli::write_message(format_log_record(record)); }

void Logger::flush_output() const {}

std::string format_log_record(const platform::LogRecord& record) {
  std::string out(platform::log_level_name(record.level));
  out += '|';
  out += record.target;
  if (record.file) {
    out += '|';
    out += *record.file;
    if (record.line) {
      out += ':';
      out += std::to_string(*record.line);
    }
  }
  out += ": ";
  out += record.message;
  return out;
}

platform::Result<void, platform::Error> install_logger() {
  // Static storage keeps the sink alive for records logged after this call returns.
  static const Logger logger;
  return platform::install_log_sink(logger);
}

platform::LevelFilter level_filter_of(const std::optional<flags::LoggingMode>& logging) {
  if (!logging) return platform::LevelFilter::Warn;
  switch (*logging) {
    case flags::LoggingMode::Debug: return platform::LevelFilter::Debug;
    case flags::LoggingMode::Trace: return platform::LevelFilter::Trace;
  }
  platform::fatal_internal_error("logging mode out of range");
}

}  // namespace zk::core
