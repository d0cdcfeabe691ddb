// Trimming decodes characters from each end and stops at the first one that
// is not White_Space (a byte that starts no valid character is not).
#include "core/flags/config.h"

#include <cstdint>
#include <optional>
#include <span>

#include "cli/messages.h"
#include "platform/file.h"
#include "platform/process.h"
#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/lossy_utf8.h"

namespace zk::core::flags {
namespace {

using regex::syntax::unicode::is_white_space;
using regex::syntax::utf8::decode_utf8;
using regex::syntax::utf8::DecodedChar;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The character that ends `text` exactly, if its last bytes are one.
std::optional<DecodedChar> decode_last(std::string_view text) {
  for (std::size_t len = 1; len <= 4 && len <= text.size(); ++len) {
    auto decoded = decode_utf8(bytes_of(text.substr(text.size() - len)));
    if (decoded && decoded->len == len) return decoded;
    // Only continuation bytes may stand before the last byte of a character.
    if ((static_cast<std::uint8_t>(text[text.size() - len]) & 0xC0) != 0x80) break;
  }
  return std::nullopt;
}

}  // namespace

std::string_view trim_white_space(std::string_view line) {
  for (;;) {
    auto first = decode_utf8(bytes_of(line));
    if (!first || !is_white_space(first->value)) break;
    line.remove_prefix(first->len);
  }
  for (;;) {
    auto last = decode_last(line);
    if (!last || !is_white_space(last->value)) break;
    line.remove_suffix(last->len);
  }
  return line;
}

void config_file_line(std::string_view line, ConfigContents& contents) {
  ++contents.line_number;
  line = trim_white_space(line);
  if (line.empty() || line.front() == '#') return;
  const std::size_t valid = regex::syntax::utf8::valid_utf8_prefix_len(bytes_of(line));
  if (valid != line.size()) {
    contents.line_errors.push_back(std::to_string(contents.line_number) +
                                   ": invalid UTF-8 found at byte offset " + std::to_string(valid));
    return;
  }
  contents.arguments.emplace_back(line);
}

std::vector<OsString> config_args() {
  const std::optional<std::string> path = platform::environment_variable("ZARNOK_CONFIG_PATH");
  if (!path || path->empty()) return {};
  std::string shown;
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
      for (const std::string& line_error : contents.value().line_errors) {
        cli::print_message(shown + ":" + line_error);
      }
      return std::move(contents.value().arguments);
    }
  }
  cli::print_message("failed to read the file specified in ZARNOK_CONFIG_PATH: " + problem);
  return {};
}

}  // namespace zk::core::flags
