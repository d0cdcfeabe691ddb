// One line reader over any byte stream serves the file and standard input.
#include "cli/patterns.h"

#include <mutex>
#include <span>

#include "platform/file.h"
#include "platform/line_reader.h"
#include "platform/output_lock.h"
#include "platform/reader.h"
#include "regex/syntax/unicode/escape.h"
#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/lossy_utf8.h"

namespace zk::cli {
namespace {

constexpr std::size_t kReadBufferSize = 8 * 1024;

// Reads every line of `reader` through `patterns_from_file_line`.
template <platform::ByteReader Reader>
platform::Result<std::vector<std::string>, platform::IoError> read_pattern_lines(Reader& reader) {
  std::vector<std::string> patterns;
  // Lives outside the callback so that the count runs on from line to line; it starts at 0 because
  // each line is counted before it is checked.
  std::uint64_t line_number = 0;
  auto read = platform::read_lines<kReadBufferSize>(
      reader, [&](std::string_view line) { return patterns_from_file_line(line, line_number, patterns); });
  if (!read.ok()) return std::move(read).take_error();
  return patterns;
}

// Puts the place in front of the error's own text and replaces its kind with Other, so the
// original kind survives only as words in the message.
platform::IoError located(std::string prefix, const platform::IoError& error) {
  error.append_display(prefix);
  return platform::IoError::other(std::move(prefix));
}

}  // namespace

std::string PatternUtf8Error::display() const {
  std::string out;
  append_display(out);
  return out;
}

void PatternUtf8Error::append_display(std::string& out) const {
  out += "found invalid UTF-8 in pattern at byte offset ";
  out += std::to_string(valid_up_to);
  out += ": ";
  out += escaped;
  out +=
      " (disable Unicode mode and use hex escape sequences to match arbitrary bytes in a pattern, "
      "e.g., '(?-u)\\xFF')";
}

platform::Result<std::string, PatternUtf8Error> bytes_to_pattern(std::string_view bytes) {
  const std::size_t valid = regex::syntax::utf8::valid_utf8_prefix_len(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (valid == bytes.size()) return std::string(bytes);
  // The whole input is escaped, not just the bad part, while the offset counts raw bytes:
  // "ab\xE2\x82" gives offset 2, where the cut-off sequence starts.
  return platform::make_err(PatternUtf8Error{regex::syntax::unicode::escape_bytes(bytes), valid});
}

platform::Result<void, platform::IoError> patterns_from_file_line(std::string_view line,
                                                                  std::uint64_t& line_number,
                                                                  std::vector<std::string>& patterns) {
  // Counted before the check, so a bad line is reported under its own number, starting at 1.
  ++line_number;
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
    // Nested on purpose: a "\r" is part of the terminator only right before "\n". "a\r\r\n"
    // becomes "a\r", and an unterminated "c\r" keeps its "\r".
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  auto pattern = bytes_to_pattern(line);
  if (!pattern.ok()) {
    std::string message = std::to_string(line_number) + ": ";
    pattern.error().append_display(message);
    // Callers of this step alone see InvalidData; the file and standard input readers turn it into
    // Other through `located`.
    return platform::make_err(platform::IoError::with_message(platform::IoErrorKind::InvalidData, std::move(message)));
  }
  patterns.push_back(std::move(pattern).value());
  return {};
}

platform::Result<std::vector<std::string>, platform::IoError> patterns_from_file(std::string_view path) {
  std::string shown;
  // The path may hold bytes that are not UTF-8, so the lossy copy serves only the messages and the
  // file is opened with the original bytes.
  searcher::encoding::append_utf8_lossy(path, shown);
  auto file = platform::File::open_read_only(path);
  if (!file.ok()) return platform::make_err(located(shown + ": ", file.error()));
  auto patterns = read_pattern_lines(file.value());
  // No space after the colon, because a bad line's message starts with its number: "path:" and "3:
  // found" join to "path:3: found".
  if (!patterns.ok()) return platform::make_err(located(shown + ":", patterns.error()));
  return patterns;
}

platform::Result<std::vector<std::string>, platform::IoError> patterns_from_stdin() {
  // Held until the function returns, so other holders of this lock cannot take input between two
  // reads of the list.
  const std::lock_guard<std::mutex> lock(platform::stdin_lock());
  platform::StdinReader reader;
  auto patterns = read_pattern_lines(reader);
  if (!patterns.ok()) return platform::make_err(located("<stdin>:", patterns.error()));
  return patterns;
}

}  // namespace zk::cli
