/*
 * Carries the process from its stored arguments to an exit status. Parsing hands its result on as
 * one outcome holding an error, a special mode or a record, and each stage passes errors along
 * instead of printing them. They come back from `run` to `main`, the one place here that reports
 * them.
 */
#include "core/main.h"

#include <span>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "core/flags/config.h"
#include "core/flags/parser.h"
#include "core/logger.h"
#include "platform/log.h"
#include "platform/process.h"

namespace zk::core {
namespace {

// The platform's argument list without the program's name.
std::span<const flags::OsString> command_line_arguments() {
  std::span<const flags::OsString> arguments = platform::program_arguments();
  // The empty case is tested first because subspan(1) on an empty span is undefined.
  return arguments.empty() ? arguments : arguments.subspan(1);
}

// Sets the switches and the log level from a successfully parsed record.
void apply_switches(const flags::LowLevelArgs& args) {
  cli::set_messages_enabled(!args.no_messages);
  cli::set_ignore_messages_enabled(!args.no_ignore_messages);
  platform::set_max_log_level(level_filter_of(args.logging));
}

// The record, or its special mode when it has one.
LowLevelOutcome record_or_special(flags::LowLevelArgs args) {
  if (args.special) return LowLevelOutcome::of_special(*args.special);
  return LowLevelOutcome::of_args(std::move(args));
}

}  // namespace

LowLevelOutcome parse_low_level() {
  const flags::FlagParser& parser = flags::FlagParser::get();
  const std::span<const flags::OsString> command_line = command_line_arguments();
  flags::LowLevelArgs args;
  if (auto parsed = parser.parse(command_line, args); !parsed.ok()) {
    return LowLevelOutcome::of_error(std::move(parsed).error());
  }
  // Applied before the configuration file is read, so the command line's switches are already in
  // force during that step and stay so if the second parse fails.
  apply_switches(args);
  if (args.special || args.no_config) return record_or_special(std::move(args));

  std::vector<flags::OsString> arguments = flags::config_args();
  if (arguments.empty()) return LowLevelOutcome::of_args(std::move(args));
  // The command line is parsed again behind the file's arguments: a file with `-i` and a command
  // line `-V` give `-i -V`. The fresh record keeps the first pass from counting twice.
  arguments.insert(arguments.end(), command_line.begin(), command_line.end());
  flags::LowLevelArgs combined;
  if (auto parsed = parser.parse(arguments, combined); !parsed.ok()) {
    return LowLevelOutcome::of_error(std::move(parsed).error());
  }
  apply_switches(combined);
  // A special mode is looked for again, since the configuration file may have asked for one.
  return record_or_special(std::move(combined));
}

ParseOutcome parse_command_line() {
  LowLevelOutcome low = parse_low_level();
  switch (low.kind()) {
    case LowLevelOutcome::Kind::Error: return ParseOutcome::of_error(std::move(low.error()));
    case LowLevelOutcome::Kind::Special: return ParseOutcome::of_special(low.special());
    case LowLevelOutcome::Kind::Args: break;
  }
  auto high = HighLevelArgs::from_low_level(std::move(low.args()));
  if (!high.ok()) return ParseOutcome::of_error(std::move(high).error());
  return ParseOutcome::of_args(std::move(high).value());
}

ExitStatus main() {
  auto installed = install_logger();
  // When installation fails the command line is not parsed at all, and the error takes the same
  // way through `run` as a parse error.
  ParseOutcome outcome = installed.ok()
                             ? parse_command_line()
                             : ParseOutcome::of_error(std::move(installed).error().context("failed to initialize logger"));
  auto status = run(std::move(outcome));
  if (status.ok()) return status.value();
  const platform::Error& error = status.error();
  if (error.has_broken_pipe()) return 0;
  cli::write_message(error.display());
  return 2;
}

}  // namespace zk::core
