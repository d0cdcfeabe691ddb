// JSON data of byte strings: the UTF-8 test, with ASCII skipped a word at a
// time since most lines are ASCII, and the base64 fallback.
#include "printer/json_printer.h"

#include <cstring>

#include "printer/base64.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::printer {

// Built on the first call; the language makes that initialisation thread-safe, so printers on
// different threads can share the one set.
const JsonMessageKeys& json_message_keys() {
  static const JsonMessageKeys keys;
  return keys;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      // No high bit set means eight ASCII bytes. Otherwise the steps below move one character at a
      // time: with a two-byte character at offset 2, i goes 0, 1, 2, 4.
      if ((word & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    const auto decoded = regex::syntax::utf8::decode_utf8(std::span<const std::uint8_t>(data + i, size - i));
    if (!decoded) return false;
    i += decoded->len;
  }
  return true;
}

JsonData JsonData::from_bytes(std::string_view bytes) {
  JsonData data;
  if (is_valid_utf8(bytes)) {
    data.borrowed_ = bytes;
    return data;
  }
  data.is_text_ = false;
  // Without this flag value() would return the empty borrowed_ view instead of the base64.
  data.owns_ = true;
  base64_standard_encode_into(bytes, data.owned_);
  return data;
}

JsonData JsonData::from_path(std::string_view path) {
  JsonData data;
  data.owns_ = true;
  if (is_valid_utf8(path)) {
    // Copied even when valid, so the path's storage need not outlive the result, unlike
    // from_bytes.
    data.owned_ = path;
  } else {
    data.is_text_ = false;
    base64_standard_encode_into(path, data.owned_);
  }
  return data;
}

}  // namespace zk::printer
