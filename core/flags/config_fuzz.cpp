// Any bytes as a configuration file, read in pieces whose sizes the input's
// first byte chooses: the reader never fails, counts every line, and every
// argument is non-empty, valid UTF-8, trimmed and not a comment.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/flags/config.h"
#include "cli/trim.h"
#include "platform/fatal.h"
#include "platform/testing/chunked_reader.h"
#include "regex/syntax/utf8/utf8.h"

using zk::platform::fatal_internal_error;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t max_read = data[0] % 17;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  zk::platform::testing::ChunkedReader reader(file, max_read, size);
  auto contents = zk::core::flags::parse_config_reader(reader);
  if (!contents.ok()) fatal_internal_error("the configuration reader failed on bytes");
  std::uint64_t lines = 0;
  for (char c : file) lines += c == '\n';
  if (!file.empty() && file.back() != '\n') ++lines;
  const auto& value = contents.value();
  if (value.line_number != lines) fatal_internal_error("the configuration reader miscounted lines");
  if (value.arguments.size() + value.line_errors.size() > lines) {
    fatal_internal_error("more arguments and line errors than lines");
  }
  for (const std::string& argument : value.arguments) {
    if (argument.empty() || argument[0] == '#') fatal_internal_error("an empty or comment argument");
    if (zk::cli::trim_white_space(argument) != argument) fatal_internal_error("an untrimmed argument");
    if (!zk::regex::syntax::utf8::is_valid_utf8(
            {reinterpret_cast<const std::uint8_t*>(argument.data()), argument.size()})) {
      fatal_internal_error("an argument that is not UTF-8");
    }
  }
  return 0;
}
