/*
 * Reads extra command-line arguments from the file that ZARNOK_CONFIG_PATH names, one argument per
 * line. Arguments and line errors are collected side by side in a ConfigContents, so a malformed
 * line costs only itself and the good lines still count. Nothing is reported to the caller as an
 * error: problems are printed as messages, and a file that can't be opened or read gives an empty
 * list.
 */
#include "core/flags/config.h"

#include <cstdint>
#include <optional>
#include <span>

#include "cli/messages.h"
#include "cli/trim.h"
#include "platform/file.h"
#include "platform/process.h"
#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/lossy_utf8.h"

namespace zk::core::flags {
namespace {

// Views the same memory as bytes without copying, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Handles one line of the file. It must be called for every line in order, blank ones and comments
// included, because the line number in error texts is counted here. The whole trimmed line becomes
// one argument with no splitting at spaces or quotes: "--color never" would be a single argument,
// not a flag and its value.
void config_file_line(std::string_view line, ConfigContents& contents) {
  ++contents.line_number;
  // Trimming comes before the test, so an indented "#" still starts a comment and a line of blanks
  // counts as empty. A "#" further along is part of the argument.
  line = cli::trim_white_space(line);
  if (line.empty() || line.front() == '#') return;
  const std::size_t valid = regex::syntax::utf8::valid_utf8_prefix_len(bytes_of(line));
  // The valid prefix is as long as the line only if all of it is UTF-8. Otherwise its length is
  // the zero-based offset of the first bad sequence, counted in the trimmed line: two blanks, "ab"
  // and a stray byte FF give offset 2.
  if (valid != line.size()) {
    contents.line_errors.push_back(std::to_string(contents.line_number) +
                                   ": invalid UTF-8 found at byte offset " + std::to_string(valid));
    return;
  }
  contents.arguments.emplace_back(line);
}

// Returns the arguments in file order. An unset variable and an empty one both mean that there is
// no configuration file, and neither prints a message.
std::vector<OsString> config_args() {
  const std::optional<std::string> path = platform::environment_variable("ZARNOK_CONFIG_PATH");
  if (!path || path->empty()) return {};
  std::string shown;
  // This copy is for messages only, since the path may hold bytes that are not UTF-8; the file is
  // opened by the path as it was given.
  searcher::encoding::append_utf8_lossy(*path, shown);
  std::string problem;
  auto file = platform::File::open_read_only(*path);
  if (!file.ok()) {
    problem = shown + ": ";
    file.error().append_display(problem);
  } else {
    auto contents = parse_config_reader(file.value());
    (void)file.value().close();
    if (!contents.ok()) {
      problem = contents.error().display();
    } else {
      // Line errors don't discard the file: each is printed behind the path, as in "rc:3: invalid
      // UTF-8 found at byte offset 2", and the arguments of the other lines are still returned.
      for (const std::string& line_error : contents.value().line_errors) {
        cli::print_message(shown + ":" + line_error);
      }
      // A member of a local object is not moved on return by itself, so the move is spelled out to
      // avoid copying the vector.
      return std::move(contents.value().arguments);
    }
  }
  // Reached only when opening or reading failed, with the cause in problem; the successful path
  // has already returned.
  cli::print_message("failed to read the file specified in ZARNOK_CONFIG_PATH: " + problem);
  return {};
}

}  // namespace zk::core::flags
