// The configuration file: arguments, one per line, read before the command
// line's as if typed first.
//
// The file named by ZARNOK_CONFIG_PATH is read through an 8 KiB buffer and
// split after each "\n"; a line longer than the buffer is gathered across
// reads, and bytes after the last "\n" form a last line. Each line is
// trimmed of Unicode White_Space at both ends (so "\r" of a CRLF line goes
// too); an empty line and a line starting with "#" are skipped; any other
// line is one argument, verbatim, when it is valid UTF-8, and a line error
// otherwise. Lines are counted from 1, skipped ones included. Nothing about
// the file is fatal: its problems are printed (while messages are enabled)
// and the program goes on without what could not be used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/flags/flag_value.h"
#include "platform/io_error.h"
#include "platform/line_reader.h"
#include "platform/reader.h"
#include "platform/result.h"

namespace zk::core::flags {

// What reading a configuration file gathers, in line order.
struct ConfigContents {
  std::uint64_t line_number = 0;  // lines counted so far
  std::vector<OsString> arguments;
  // "{line}: invalid UTF-8 found at byte offset {n}" per line not used.
  std::vector<std::string> line_errors;
};

// Counts `line` (with its "\n", when it has one) and appends its argument or
// its line error to `contents`, or skips it; the reading always goes on.
void config_file_line(std::string_view line, ConfigContents& contents);

// Reads `reader` to its end, line by line, through `config_file_line`; the
// first read error ends the reading and is the result.
template <platform::ByteReader Reader>
platform::Result<ConfigContents, platform::IoError> parse_config_reader(Reader& reader) {
  ConfigContents contents;
  auto read = platform::read_lines<8 * 1024>(reader, [&](std::string_view line) {
    config_file_line(line, contents);
    return platform::Result<void, platform::IoError>();
  });
  if (!read.ok()) return std::move(read).take_error();
  return contents;
}

// The arguments of the file named by ZARNOK_CONFIG_PATH, none when the
// variable is unset or empty or the file cannot be read. Prints, while
// messages are enabled, "zk: {path}:{line error}" per bad line, or one
// "zk: failed to read the file specified in ZARNOK_CONFIG_PATH: {problem}"
// when the file cannot be opened or read. Never fails.
std::vector<OsString> config_args();

}  // namespace zk::core::flags
