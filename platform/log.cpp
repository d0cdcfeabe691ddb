// The facade's two process-wide values: the sink pointer, set once through a
// compare-and-swap, and the maximum level.
#include "platform/log.h"

#include <atomic>

namespace zk::platform {
namespace {

// Null means no sink yet, and records are then dropped.
std::atomic<const LogSink*> installed_sink{nullptr};
// Starts at Off, so nothing is logged until a level is set.
std::atomic<std::uint8_t> max_level{static_cast<std::uint8_t>(LevelFilter::Off)};

}  // namespace

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  fatal_internal_error("log level out of range");
}

Result<void, Error> install_log_sink(const LogSink& sink) {
  const LogSink* expected = nullptr;
  // Succeeds only while the pointer is null, so of two racing installers exactly one wins. The
  // exchange also publishes the sink's contents to the acquire load in log_record.
  if (!installed_sink.compare_exchange_strong(expected, &sink)) {
    return make_err(Error("a log sink is already installed for this process"));
  }
  return {};
}

void set_max_log_level(LevelFilter filter) { max_level.store(static_cast<std::uint8_t>(filter)); }

// Relaxed is enough because the level guards no other data; a thread may briefly see the old
// value.
LevelFilter max_log_level() { return static_cast<LevelFilter>(max_level.load(std::memory_order_relaxed)); }

void log_record(const LogRecord& record) {
  // Repeats the macro's check for direct callers: at maximum Warn (2), Error (1) passes and Info
  // (3) stops.
  if (!log_level_enabled(record.level)) return;
  const LogSink* sink = installed_sink.load(std::memory_order_acquire);
  if (sink == nullptr || !sink->is_enabled(record.metadata())) return;
  sink->write_record(record);
}

}  // namespace zk::platform
