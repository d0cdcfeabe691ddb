// The logging facade: one process-wide sink and one process-wide maximum
// level, so that any layer can log without knowing who writes the records.
//
// A logging statement (`ZK_LOG`) compares its level against the maximum
// level before it builds anything, so a disabled statement costs one atomic
// load. A record that passes goes to the installed sink, if there is one.
// The sink is installed at most once per process and never removed; the
// maximum level is an atomic value that may be set at any time (the program
// sets it before starting threads). Both are safe to use from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/result.h"

namespace zk::platform {

// A record's severity, most severe first.
enum class LogLevel : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };

// The maximum level: Off lets nothing through, each other value lets its
// level and every more severe one through.
enum class LevelFilter : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
std::string_view log_level_name(LogLevel level);

// What a sink may filter on before the record is handed over.
struct LogMetadata {
  LogLevel level;
  std::string_view target;
};

// One record: level, target (the origin), the formatted message, and the
// source file and line of the statement when known. Its views live only for
// the call that receives it.
struct LogRecord {
  LogLevel level;
  std::string_view target;
  std::string_view message;
  std::optional<std::string_view> file;
  std::optional<std::uint32_t> line;

  LogMetadata metadata() const { return {level, target}; }
};

// The receiver of every record that passes the maximum level. Called from
// any thread; implementations must be thread-safe.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Whether the sink wants records like this one.
  virtual bool is_enabled(const LogMetadata& metadata) const = 0;
  // Writes the record.
  virtual void write_record(const LogRecord& record) const = 0;
  // Writes out anything the sink holds back.
  virtual void flush_output() const = 0;
};

// Installs `sink` (which must live for the rest of the process) as the one
// sink. A second installation is refused with an error saying a sink is
// already installed; the first stays.
Result<void, Error> install_log_sink(const LogSink& sink);

// Sets the maximum level that statements compare against. Off at start.
void set_max_log_level(LevelFilter filter);
LevelFilter max_log_level();

// Whether a statement of `level` passes the maximum level.
inline bool log_level_enabled(LogLevel level) {
  return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(max_log_level());
}

// Hands a record to the installed sink when the level passes and the sink
// wants it; without a sink the record is dropped.
void log_record(const LogRecord& record);

// `file` (a statement's __FILE__) as a path from the root of the source
// tree, such as "cli/command_reader.cpp", so a record reads the same however
// the tree was built: the compiler may name sources by absolute paths or by
// paths relative to the build directory, and names this header the same way.
constexpr std::string_view source_path(std::string_view file) {
  constexpr std::string_view self = __FILE__;
  constexpr std::string_view self_in_tree = "platform/log.h";
  if (!self.ends_with(self_in_tree)) return file;
  const std::string_view root = self.substr(0, self.size() - self_in_tree.size());
  if (file.starts_with(root)) file.remove_prefix(root.size());
  return file;
}

}  // namespace zk::platform

// Logs `message` (an expression giving text, evaluated only when the level
// passes) at `level` from `target`, with this statement's file and line.
#define ZK_LOG(level, target, message)                                                  \
  do {                                                                                  \
    if (::zk::platform::log_level_enabled(level)) {                                     \
      const std::string zk_log_message_(message);                                       \
      ::zk::platform::log_record(::zk::platform::LogRecord{                             \
          (level), (target), zk_log_message_,                                           \
          ::zk::platform::source_path(__FILE__),                                        \
          static_cast<std::uint32_t>(__LINE__)});                                       \
    }                                                                                   \
  } while (false)
