/*
 * Turns raw flag values into text, numbers, sizes and separator bytes for the update handlers.
 * Each conversion checks for UTF-8 first and only then parses or decodes, returning either a value
 * or an error and never touching the argument record. Numbers and sizes go through the text
 * conversion and pass its error on unchanged.
 */
#include "core/flags/low_args.h"

#include <span>

#include "cli/number.h"
#include "cli/size.h"
#include "regex/syntax/unicode/unescape.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::core::flags {

using platform::make_err;

namespace {
// Views the same bytes as unsigned without copying them; the view lasts only for this call.
bool is_utf8(const OsString& value) {
  return regex::syntax::utf8::is_valid_utf8(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}
}  // namespace

ConvertResult<std::string> convert_text(const OsString& value) {
  if (!is_utf8(value)) return make_err(platform::Error("value is not valid UTF-8"));
  return std::string(value);
}

ConvertResult<std::uint64_t> parse_number_value(const OsString& value) {
  auto text = convert_text(value);
  if (!text.ok()) return std::move(text).take_error();
  auto number = cli::parse_u64(text.value());
  if (!number.ok()) {
    return make_err(
        platform::Error("value is not a valid number", platform::Error(std::string(number.error().display()))));
  }
  return number.value();
}

ConvertResult<std::uint64_t> parse_size_value(const OsString& value) {
  auto text = convert_text(value);
  if (!text.ok()) return std::move(text).take_error();
  auto size = cli::parse_human_size(text.value());
  if (!size.ok()) return make_err(platform::Error("invalid size", platform::Error(size.error().display())));
  return size.value();
}

ConvertResult<std::string> parse_separator_value(const OsString& value) {
  // Checks the bytes directly instead of calling convert_text, because this error has to suggest
  // escapes. Those are the way to get a separator that is not UTF-8, so the decoded result may
  // itself be invalid UTF-8.
  if (!is_utf8(value)) {
    return make_err(platform::Error(
        "separator must be valid UTF-8 (use escape sequences to provide a separator that is not valid UTF-8)"));
  }
  return regex::syntax::unicode::unescape_to_bytes(value);
}

}  // namespace zk::core::flags
